// The program installed as a Linux program: `cmake --install` into a temporary prefix (DESTDIR),
// the prefix made read-only, and the installed programs run as an unprivileged user with a
// fresh home, once without and once with the XDG variables. Everything they write must land in
// that home; the build folder's program keeps living portably.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/CliTestSupport.h"
#include "core/Text.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ProcessResult;
using testing::RunProcess;

// Who runs the installed programs: "nobody" when the tests run as root (root ignores the
// read-only prefix), else the user running the tests.
struct RunUser {
    bool Switch = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::string Name;
};

std::optional<RunUser> UnprivilegedUser() {
    if (::geteuid() != 0) return RunUser{false, ::geteuid(), ::getegid(), ""};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    return RunUser{true, nobody->pw_uid, nobody->pw_gid, nobody->pw_name};
}

constexpr fs::perms kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool Executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// Every entry below `root` (links not followed) with its kind, permissions, size and time.
using TreeSnapshot = std::map<std::string, std::tuple<int, unsigned, std::uintmax_t, std::int64_t>>;

TreeSnapshot Snapshot(const std::string& root) {
    TreeSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        snapshot[entry.path().string()] = {static_cast<int>(st.st_mode & S_IFMT), st.st_mode & 07777u,
                                           static_cast<std::uintmax_t>(st.st_size), st.st_mtim.tv_sec};
    }
    return snapshot;
}

// Entries of the shared scratch folders that belong to `uid`: the places besides its home where
// an unprivileged user could write.
std::set<std::string> SharedScratchOf(uid_t uid) {
    std::set<std::string> owned;
    for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == uid) owned.insert(entry.path().string());
        }
    }
    return owned;
}

// Regular files below `root`.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().string());
    return files;
}

bool LockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases the lock again when it was ours
    return held;
}

// The lines "name: value" of `marlfind-cli --version`, in order.
std::vector<std::pair<std::string, std::string>> VersionLines(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : SplitLines(out)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return lines;
}

// Where one variant expects the user's files.
struct Layout {
    bool Xdg = false;
    std::string Home, Config, Data, Cache, Lock;
};

class InstalledPrefixTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/marl-install-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);  // the unprivileged user must reach inside
        m_scratch = m_root + "scratch/";
        fs::create_directories(m_scratch);

        m_user = UnprivilegedUser();
        if (!m_user) GTEST_SKIP() << "the tests run as root and there is no unprivileged user \"nobody\"";
        if (m_user->Switch && !Executable("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv (util-linux) is missing: cannot run as \"nobody\"";
        m_sharedBefore = m_user->Switch ? SharedScratchOf(m_user->Uid) : std::set<std::string>{};
        // Without a runtime folder Qt makes a fallback one of its own in /tmp, whatever the program
        // does; one that the test's window made is removed again at the end.
        m_qtRuntime = "/tmp/runtime-" + m_user->Name;
        m_qtRuntimeBefore = !m_user->Switch || fs::exists(m_qtRuntime);

        Install();
        if (HasFatalFailure()) return;
        MakeHome();
        if (HasFatalFailure()) return;
        // Something to index, readable by anyone.
        m_data = m_root + "data/";
        fs::create_directories(m_data + "sub");
        WriteFileAtomic(m_data + "hello.txt", "hello");
        WriteFileAtomic(m_data + "notes.pdf", "%PDF");
        WriteFileAtomic(m_data + "sub/deeper.txt", "deep");
        for (const std::string& p : {m_data, m_data + "sub/"}) ::chmod(p.c_str(), 0755);
        for (const std::string& p : FilesBelow(m_data)) ::chmod(p.c_str(), 0644);
    }

    void TearDown() override {
        if (m_window > 0) {
            ::kill(m_window, SIGKILL);
            ::waitpid(m_window, nullptr, 0);
        }
        std::error_code ec;
        if (!m_qtRuntimeBefore) fs::remove_all(m_qtRuntime, ec);
        for (auto it = fs::recursive_directory_iterator(m_root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        fs::remove_all(m_root, ec);
    }

    // cmake --install into <root>dest/ with the prefix /usr, then every write permission taken.
    void Install() {
        m_dest = m_root + "dest/";
        const ProcessResult r = RunProcess({MARL_CMAKE_COMMAND, "--install", MARL_BUILD_DIR, "--prefix", "/usr"},
                                           m_scratch, {"DESTDIR=" + m_dest});
        ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        m_prefix = m_dest + "usr/";
        for (const auto& entry : fs::recursive_directory_iterator(m_dest)) {
            if (!entry.is_symlink()) fs::permissions(entry.path(), kWriteBits, fs::perm_options::remove);
        }
        fs::permissions(m_dest, kWriteBits, fs::perm_options::remove);
    }

    // A fresh home owned by the user, and the folders each variant expects.
    void MakeHome() {
        m_layout.Xdg = m_xdg;
        const std::string home = m_root + "home/";
        m_layout.Home = home;
        fs::create_directories(home);
        if (m_layout.Xdg) {
            m_layout.Config = home + "cfg/marlfind/";
            m_layout.Data = home + "share/marlfind/";
            m_layout.Cache = home + "cache/marlfind/";
            fs::create_directories(home + "run");
            m_layout.Lock = home + "run/marlfind.lock";
        } else {
            m_layout.Config = home + ".config/marlfind/";
            m_layout.Data = home + ".local/share/marlfind/";
            m_layout.Cache = home + ".cache/marlfind/";
            m_layout.Lock = m_layout.Cache + "marlfind.lock";
        }
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            ASSERT_EQ(::chown(entry.path().c_str(), m_user->Uid, m_user->Gid), 0);
        }
        ASSERT_EQ(::chown(home.c_str(), m_user->Uid, m_user->Gid), 0);
        ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
        if (m_layout.Xdg) {
            ASSERT_EQ(::chmod((home + "run").c_str(), 0700), 0);
        }
    }

    // argv running `program args` as the user, in the home, with only the variables the variant sets.
    std::vector<std::string> AsUser(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv;
        if (m_user->Switch)
            argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(m_user->Uid),
                    "--regid=" + std::to_string(m_user->Gid), "--clear-groups"};
        argv.insert(argv.end(), {"/usr/bin/env", "-i", "-C", m_layout.Home, "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                 "HOME=" + m_layout.Home, "QT_QPA_PLATFORM=offscreen"});
        if (m_layout.Xdg) {
            const std::string& home = m_layout.Home;
            argv.insert(argv.end(), {"XDG_CONFIG_HOME=" + home + "cfg", "XDG_DATA_HOME=" + home + "share",
                                     "XDG_CACHE_HOME=" + home + "cache", "XDG_RUNTIME_DIR=" + home + "run"});
        }
        // The sanitizer settings of a sanitizer build reach the installed programs too.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) argv.push_back(std::string(name) + "=" + value);
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    ProcessResult Cli(const std::vector<std::string>& args) {
        return RunProcess(AsUser(m_prefix + "bin/marlfind-cli", args), m_scratch);
    }

    // Shared scratch entries of the user that appeared since the test began. Qt's fallback
    // runtime folder does not count: the window of a test running in parallel may make it.
    std::set<std::string> NewSharedScratch() {
        if (!m_user->Switch) return {};  // the tests' own user writes there in parallel tests
        std::set<std::string> now = SharedScratchOf(m_user->Uid);
        for (const std::string& old : m_sharedBefore) now.erase(old);
        now.erase(m_qtRuntime);
        return now;
    }

    bool m_xdg = false;  // the variant: XDG variables set or not
    std::string m_qtRuntime;
    bool m_qtRuntimeBefore = true;
    std::string m_root, m_scratch, m_dest, m_prefix, m_data;
    std::optional<RunUser> m_user;
    std::set<std::string> m_sharedBefore;
    Layout m_layout;
    pid_t m_window = -1;
};

class InstallTest : public InstalledPrefixTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        m_xdg = GetParam();
        InstalledPrefixTest::SetUp();
    }
};

TEST_P(InstallTest, TheInstalledCompanionWritesOnlyInTheUsersHome) {
    const TreeSnapshot prefixBefore = Snapshot(m_dest);

    const ProcessResult version = Cli({"--version"});
    ASSERT_EQ(version.ExitCode, 0) << version.Err;
    using Lines = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(VersionLines(version.Out), (Lines{{"lives", "installed"},
                                                {"program", m_prefix + "bin/"},
                                                {"settings", m_layout.Config + "marl.ini"},
                                                {"languages", m_layout.Data + "lang/"},
                                                {"languages", m_prefix + "share/marlfind/lang/"},
                                                {"databases", m_layout.Data + "databases/"},
                                                {"temporary", m_layout.Cache + "tmp/"},
                                                {"lock", m_layout.Lock}}));
    EXPECT_FALSE(fs::exists(m_layout.Config)) << "--version creates nothing";

    const ProcessResult create = Cli({"create", "--title", "Docs", "--include", m_data});
    ASSERT_EQ(create.ExitCode, 0) << create.Err;
    const std::string realName = Trim(create.Out);
    const ProcessResult index = Cli({"index", "Docs"});
    ASSERT_EQ(index.ExitCode, 0) << index.Err;
    EXPECT_EQ(index.Out, realName + "\tDocs\tCompleted\t4\n");
    const ProcessResult search = Cli({"search", "--sort", "name", "*.txt"});
    ASSERT_EQ(search.ExitCode, 0) << search.Err;
    EXPECT_EQ(search.Out, m_data + "sub/deeper.txt\n" + m_data + "hello.txt\n");
    const std::string archive = m_layout.Home + "docs.exp";
    const ProcessResult exported = Cli({"export", "--out", archive, "Docs"});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    const ProcessResult imported = Cli({"import", archive});
    ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
    const ProcessResult list = Cli({"list"});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_EQ(SplitLines(list.Out).size(), 3u) << list.Out;  // header, Docs and its imported copy
    const ProcessResult both = Cli({"search", "--count", "hello"});
    EXPECT_EQ(both.Out, "2\n") << both.Err;

    // The prefix is as installed; the catalogue, index files and scratch space are in the home.
    EXPECT_EQ(Snapshot(m_dest), prefixBefore);
    EXPECT_TRUE(fs::exists(m_layout.Data + "databases/Databases.ini"));
    EXPECT_TRUE(fs::exists(m_layout.Data + "databases/" + realName + ".dbt"));
    EXPECT_TRUE(fs::is_directory(m_layout.Data + "lang"));  // ready for a language of the user's
    EXPECT_FALSE(fs::exists(m_layout.Cache + "tmp"));       // emptied and removed after each use
    EXPECT_FALSE(fs::exists(m_layout.Config + "marl.ini"));  // the companion never writes settings
    for (const std::string& file : FilesBelow(m_layout.Home)) {
        const bool allowed = file == archive || file.starts_with(m_layout.Data) || file.starts_with(m_layout.Cache);
        EXPECT_TRUE(allowed) << file;
    }
    if (m_layout.Xdg) {
        for (const char* fallback : {".config", ".local", ".cache"})
            EXPECT_FALSE(fs::exists(m_layout.Home + fallback)) << fallback;
    }
    EXPECT_EQ(NewSharedScratch(), std::set<std::string>{});
}

TEST_P(InstallTest, TheInstalledWindowStartsClosesOnSigtermAndLeavesItsSettingsInTheHome) {
    const std::string window = m_prefix + "bin/marlfind";
    if (!fs::exists(window)) GTEST_SKIP() << "built without the window program";
    const TreeSnapshot prefixBefore = Snapshot(m_dest);

    m_window = testing::SpawnProcess(AsUser(window, {}), m_scratch + "window.out", m_scratch + "window.err");
    // The lock is taken after the end signals are caught, so from here SIGTERM closes the window.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!LockHeld(m_layout.Lock) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(LockHeld(m_layout.Lock)) << ReadFileBytes(m_scratch + "window.err");
    ASSERT_EQ(::kill(m_window, SIGTERM), 0);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(m_window, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline + 60s)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(ended, m_window) << "the window did not close on SIGTERM";
    m_window = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFileBytes(m_scratch + "window.err");

    const std::string ini = ReadFileBytes(m_layout.Config + "marl.ini");
    EXPECT_NE(ini.find("00001040:" + m_layout.Data + "databases/\n"), std::string::npos) << ini;
    EXPECT_TRUE(fs::is_directory(m_layout.Data + "databases"));
    EXPECT_EQ(Snapshot(m_dest), prefixBefore);
    EXPECT_EQ(NewSharedScratch(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(XdgVariables, InstallTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& variant) { return variant.param ? "Set" : "Unset"; });

// What the installation holds, and that its desktop entry, metadata and manual pages are valid.
TEST_F(InstalledPrefixTest, TheInstallationHoldsValidDesktopFilesAndManualPages) {
    const std::string share = m_prefix + "share/";
    std::vector<std::string> expected = {
        m_prefix + "bin/marlfind-cli",
        share + "marlfind/lang/Deutsch.txt",
        share + "marlfind/lang/Espanol.txt",
        share + "man/man1/marlfind-cli.1.gz",
        share + "bash-completion/completions/marlfind-cli",
        share + "doc/marlfind/copyright",
    };
    const bool window = fs::exists(m_prefix + "bin/marlfind");
    if (window) {
        expected.insert(expected.end(), {share + "man/man1/marlfind.1.gz", share + "applications/marlfind.desktop",
                                         share + "metainfo/org.example.marlfind.metainfo.xml",
                                         share + "icons/hicolor/scalable/apps/marlfind.svg"});
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const std::string s = std::to_string(size);
            expected.push_back(share + "icons/hicolor/" + s + "x" + s + "/apps/marlfind.png");
        }
    }
    for (const std::string& path : expected) EXPECT_TRUE(fs::is_regular_file(path)) << path;
    for (const std::string& file : FilesBelow(share + "marlfind/lang/")) EXPECT_TRUE(file.ends_with(".txt")) << file;

    if (window) {
        const ProcessResult desktop =
            RunProcess({"desktop-file-validate", share + "applications/marlfind.desktop"}, m_scratch);
        EXPECT_EQ(desktop.ExitCode, 0) << desktop.Out << desktop.Err;
        EXPECT_EQ((desktop.Out + desktop.Err).find("error"), std::string::npos) << desktop.Out << desktop.Err;
        const ProcessResult meta = RunProcess(
            {"appstreamcli", "validate", "--no-net", share + "metainfo/org.example.marlfind.metainfo.xml"}, m_scratch);
        EXPECT_EQ(meta.ExitCode, 0) << meta.Out << meta.Err;
    }
    const ProcessResult completion =
        RunProcess({"bash", "-n", share + "bash-completion/completions/marlfind-cli"}, m_scratch);
    EXPECT_EQ(completion.ExitCode, 0) << completion.Err;

    // The companion's manual page renders without warnings and names every command and option
    // the companion's own help lists.
    const ProcessResult page = RunProcess({"man", "--warnings", "-l", share + "man/man1/marlfind-cli.1.gz"}, m_scratch,
                                          {"MANPAGER=cat", "PAGER=cat", "LANG=C", "LC_ALL=C", "MANWIDTH=100"});
    ASSERT_EQ(page.ExitCode, 0) << page.Err;
    EXPECT_EQ(page.Err, "");
    const ProcessResult help = RunProcess({m_prefix + "bin/marlfind-cli", "--help"}, m_scratch);
    ASSERT_EQ(help.ExitCode, 0);
    std::set<std::string> words;
    const std::regex option("--[a-z0-9-]+");
    for (auto it = std::sregex_iterator(help.Out.begin(), help.Out.end(), option); it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    const std::regex command("\n  ([a-z]+) ");
    for (auto it = std::sregex_iterator(help.Out.begin(), help.Out.end(), command); it != std::sregex_iterator(); ++it)
        words.insert((*it)[1].str());
    EXPECT_GE(words.size(), 25u);
    for (const std::string& word : words) EXPECT_NE(page.Out.find(word), std::string::npos) << word;
    for (const char* section : {"EXIT STATUS", "FILES", "ENVIRONMENT"})
        EXPECT_NE(page.Out.find(section), std::string::npos) << section;
    if (window) {
        const ProcessResult windowPage = RunProcess({"man", "--warnings", "-l", share + "man/man1/marlfind.1.gz"},
                                                    m_scratch, {"MANPAGER=cat", "PAGER=cat", "LANG=C", "LC_ALL=C"});
        EXPECT_EQ(windowPage.ExitCode, 0);
        EXPECT_EQ(windowPage.Err, "");
    }
}

TEST(BuildFolderTest, TheBuildFoldersProgramStaysPortable) {
    char pattern[] = "/tmp/marl-buildfolder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string scratch = std::string(pattern) + "/";
    const ProcessResult r = RunProcess({std::string(MARL_BIN_DIR) + "/marlfind-cli", "--version"}, scratch);
    fs::remove_all(scratch);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string bin = fs::canonical(MARL_BIN_DIR).string() + "/";
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const Lines lines = VersionLines(r.Out);
    ASSERT_EQ(lines.size(), 7u) << r.Out;
    // The databases line is left out: a marl.ini of the developer's may name another folder.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{{"lives", "portable"},
                                                              {"program", bin},
                                                              {"settings", bin + "marl.ini"},
                                                              {"languages", bin + "lang/"}}));
    EXPECT_EQ(lines[5], (std::pair<std::string, std::string>{"temporary", bin + "tmp/"}));
    EXPECT_EQ(lines[6], (std::pair<std::string, std::string>{"lock", bin + "marlfind.lock"}));
}

}  // namespace
}  // namespace marl
