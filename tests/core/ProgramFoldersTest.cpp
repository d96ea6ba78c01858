// How the program lives and where its files go: portable beside the executable, or installed
// with each user's files in the XDG folders of the home. Real folders; the read-only case runs
// as an unprivileged user, since permissions do not hold root back.

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ProgramFolders.h"
#include "core/Text.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder from mkdtemp, and m_root keeps that folder's path with a trailing
// slash.
class ProgramFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/marl-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        ::chmod(pattern.c_str(), 0755);  // an unprivileged user must reach the folders inside
        m_root = pattern + "/";
    }
    // Every folder is made writable again before removal, since a folder a test made read-only
    // would keep remove_all from deleting what is inside. Links are skipped so chmod does not
    // reach through them, and errors go into ec instead of being thrown.
    void TearDown() override {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        fs::remove_all(m_root, ec);
    }
    // An installation below m_root: <prefix>/bin/ beside <prefix>/share/marlfind/lang/.
    std::string MakeInstallation(const std::string& prefix) {
        const std::string bin = m_root + prefix + "/bin/";
        fs::create_directories(bin);
        // The language folder is the bin folder joined with InstalledDataFromProgram() and "lang",
        // then normalized. With prefix "usr" this gives <root>usr/share/marlfind/lang/, which the
        // installed test expects as the shipped languages.
        fs::create_directories(fs::path(bin + std::string(InstalledDataFromProgram()) + "lang").lexically_normal());
        return bin;
    }

    std::string m_root;
};

// A writable folder without the installation layout lives portable. An installation's bin folder
// lives installed even when writable, unless it already holds marl.ini or a databases folder,
// either of which keeps it portable.
TEST_F(ProgramFoldersTest, TheWayOfLivingFollowsTheFolder) {
    struct Case {
        const char* Name;
        std::function<std::string()> Make;  // returns the program folder
        LivingMode Expected;
    };
    const Case cases[] = {
        {"a build folder the user writes",
         [&] {
             fs::create_directories(m_root + "build/bin");
             return m_root + "build/bin/";
         },
         LivingMode::Portable},
        {"the bin folder of an installation, even when writable", [&] { return MakeInstallation("usr"); },
         LivingMode::Installed},
        {"an installation whose folder already holds marl.ini",
         [&] {
             const std::string bin = MakeInstallation("opt1");
             WriteFileAtomic(bin + "marl.ini", ";Marlfind INI\n");
             return bin;
         },
         LivingMode::Portable},
        {"an installation whose folder already holds databases",
         [&] {
             const std::string bin = MakeInstallation("opt2");
             fs::create_directory(bin + "databases");
             return bin;
         },
         LivingMode::Portable},
    };
    for (const Case& c : cases) {
        // The environment gives, in order, the home, config, data, cache and runtime folders, and
        // an empty value counts as unset.
        const ProgramFolders folders = ChooseProgramFolders(c.Make(), {"/home/u", "", "", "", ""});
        EXPECT_EQ(folders.Mode, c.Expected) << c.Name;
    }
}

TEST_F(ProgramFoldersTest, PortableKeepsEverythingBesideTheExecutable) {
    fs::create_directories(m_root + "bin");
    const std::string bin = m_root + "bin/";
    // The program folder is passed without a trailing slash, yet every path comes back with one.
    // In portable mode the XDG values given here are not used.
    const ProgramFolders f = ChooseProgramFolders(m_root + "bin", {"/home/u", "/x/config", "/x/data", "/x/cache", "/run/u"});
    EXPECT_EQ(f.Mode, LivingMode::Portable);
    EXPECT_EQ(f.Program, bin);
    EXPECT_EQ(f.SettingsFile, bin + "marl.ini");
    EXPECT_EQ(f.Lang, std::vector<std::string>{bin + "lang/"});
    EXPECT_EQ(f.Databases, bin + "databases/");
    EXPECT_EQ(f.DefaultDatabases(), bin + "databases/");
    EXPECT_EQ(f.Tmp, bin + "tmp/");
    EXPECT_EQ(f.LockFile, bin + "marlfind.lock");
    EXPECT_TRUE(f.Create.empty());  // a portable start makes nothing beyond what it always made
}

TEST_F(ProgramFoldersTest, InstalledUsesTheXdgFoldersOrTheirDefaultsBelowHome) {
    const std::string bin = MakeInstallation("usr");
    const std::string shipped = m_root + "usr/share/marlfind/lang/";

    // With no XDG values, config, data and cache fall back to .config, .local/share and .cache
    // below home. Languages are searched in the user's folder before the shipped one.
    const ProgramFolders plain = ChooseProgramFolders(bin, {"/home/u", "", "", "", ""});
    EXPECT_EQ(plain.Mode, LivingMode::Installed);
    EXPECT_EQ(plain.SettingsFile, "/home/u/.config/marlfind/marl.ini");
    EXPECT_EQ(plain.Lang, (std::vector<std::string>{"/home/u/.local/share/marlfind/lang/", shipped}));
    EXPECT_EQ(plain.Databases, "/home/u/.local/share/marlfind/databases/");
    EXPECT_EQ(plain.DefaultDatabases(), plain.Databases);
    EXPECT_EQ(plain.Tmp, "/home/u/.cache/marlfind/tmp/");
    EXPECT_EQ(plain.LockFile, "/home/u/.cache/marlfind/marlfind.lock");  // no runtime folder: per user all the same
    // Create lists the folders to make, each parent before its child.
    EXPECT_EQ(plain.Create, (std::vector<std::string>{"/home/u/.config/marlfind/", "/home/u/.local/share/marlfind/",
                                                      "/home/u/.local/share/marlfind/lang/",
                                                      "/home/u/.cache/marlfind/"}));

    // XDG values that are set replace the defaults. "/d/" with its own trailing slash still gives
    // single slashes, and the runtime folder receives the lock file.
    const ProgramFolders xdg = ChooseProgramFolders(bin, {"/home/u", "/c", "/d/", "/k", "/run/user/7"});
    EXPECT_EQ(xdg.SettingsFile, "/c/marlfind/marl.ini");
    EXPECT_EQ(xdg.Lang, (std::vector<std::string>{"/d/marlfind/lang/", shipped}));
    EXPECT_EQ(xdg.Databases, "/d/marlfind/databases/");
    EXPECT_EQ(xdg.Tmp, "/k/marlfind/tmp/");
    EXPECT_EQ(xdg.LockFile, "/run/user/7/marlfind.lock");
}

// A copy with a lang folder but no share layout, made read-only, must live installed and search
// the user's languages first, then its own lang folder.
TEST_F(ProgramFoldersTest, AReadOnlyCopyWithoutAnInstallationLivesInstalledWithItsOwnLanguages) {
    // A build folder copied where the user cannot write: installed, shipped languages beside it.
    const std::string bin = m_root + "copy/";
    fs::create_directories(bin + "lang");
    ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
    const std::function<bool()> check = [&] {
        const ProgramFolders f = ChooseProgramFolders(bin, {"/home/u", "", "", "", ""});
        return f.Mode == LivingMode::Installed &&
               f.Lang == std::vector<std::string>{"/home/u/.local/share/marlfind/lang/", bin + "lang/"};
    };
    // Permission bits do not hold root back, so only a non-root process can run the check
    // directly.
    if (::geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no unprivileged user \"nobody\" to run the read-only case as";
    // As root, the check runs in a child that drops to nobody. The group is set before the user,
    // because after setuid a non-root process cannot change its group. _exit skips the exit
    // handlers in the child, and its code carries the outcome to the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
        ::_exit(!dropped ? 3 : check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become nobody, 1: wrong folders";
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // The old value, or its absence, is saved before any change, and a null value unsets the
    // variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restoring in reverse order lets the earliest saved value win for a variable set twice. HOME,
    // set at the start of a test and later unset, thus gets back the value it had before the test.
    ~ScopedEnv() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Relative or empty XDG values are read as empty. When HOME is unset, the home folder comes from
// the password entry of the effective user.
TEST(ProcessFolderEnvironmentTest, RelativeXdgValuesAreIgnoredAndAMissingHomeComesFromTheAccount) {
    ScopedEnv env;
    env.Set("HOME", "/home/someone");
    env.Set("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    env.Set("XDG_DATA_HOME", "/abs/data");
    env.Set("XDG_CACHE_HOME", "");
    env.Set("XDG_RUNTIME_DIR", nullptr);
    FolderEnvironment read = ProcessFolderEnvironment();
    EXPECT_EQ(read.Home, "/home/someone");
    EXPECT_EQ(read.ConfigHome, "");
    EXPECT_EQ(read.DataHome, "/abs/data");
    EXPECT_EQ(read.CacheHome, "");
    EXPECT_EQ(read.RuntimeDir, "");

    env.Set("HOME", nullptr);
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(ProcessFolderEnvironment().Home, account->pw_dir);
}

// CreateFolderPath makes each missing parent with mode 0700 and returns true when the folder
// already exists. It returns false when a component of the path is a plain file.
TEST_F(ProgramFoldersTest, FolderPathsAreCreatedWithTheirParentsAndPrivately) {
    const std::string deep = m_root + "a/b/c/";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    struct stat st {};
    ASSERT_EQ(::stat((m_root + "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreateFolderPath(deep));  // already there

    WriteFileAtomic(m_root + "file", "x");
    EXPECT_FALSE(CreateFolderPath(m_root + "file/sub/"));
}

}  // namespace
}  // namespace marl
