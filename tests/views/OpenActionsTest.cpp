/*
 * Tests the desktop-opening helpers by placing shell-script fakes of xdg-open, gnome-open and
 * kfmclient first on PATH; each start of a fake records its arguments as files that the fixture
 * reads back. The tests cover passing an awkward path unchanged, refusing missing paths, the
 * fallback order between openers, openers that cannot start, OpenFolderWindow returning the
 * opener's exit code, the ten-row limit of the menu actions, and the column-to-action mapping.
 * Detached starts are observed by polling for records, and waitpid confirms that no child process
 * is left behind.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/Error.h"
#include "core/Text.h"
#include "search/ResultRecord.h"
#include "views/OpenActions.h"
#include "views/ViewsTempFolder.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// One recorded start of a fake opener: the arguments it received, byte for byte.
using Call = std::vector<std::string>;

// Puts fake opener scripts first on PATH. Each start of a fake writes its arguments into a
// fresh record folder (argc, then one file per argument), created under a temporary name and
// renamed into place so that a record is either absent or complete.
class OpenActionsTest : public ::testing::Test {
protected:
    // PATH is saved before any change so that TearDown can restore it; otherwise later tests would
    // keep finding the fakes.
    void SetUp() override {
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        fs::create_directories(m_tmp.Path() + "bin");
        fs::create_directories(RecordFolder());
        // Prepending keeps the real system tools reachable while still letting the fakes win over
        // any installed opener.
        SetPath(m_tmp.Path() + "bin:" + m_savedPath);
    }
    void TearDown() override { SetPath(m_savedPath); }

    static void SetPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    std::string RecordFolder() const { return m_tmp.Path() + "records/"; }

    // A fake `name` that records its arguments under `tag` and exits with `exitCode`.
    void InstallFake(const std::string& name, const std::string& tag, int exitCode = 0) {
        // The shell expands "$$" to the fake's own process id, so repeated starts write separate
        // record folders, and the tag prefix lets Records pick out one fake's calls.
        const std::string rec = RecordFolder() + tag + ".$$";
        // The script calls mkdir and mv by absolute path because some tests narrow PATH to the
        // fake bin folder alone. It exits 99 when the record folder cannot be created.
        m_tmp.Write("bin/" + name,
                    "#!/bin/sh\n"
                    "r=\"" +
                        rec +
                        "\"\n"
                        "/bin/mkdir \"$r.tmp\" || exit 99\n"
                        "printf '%s' \"$#\" > \"$r.tmp/argc\"\n"
                        "i=0\n"
                        "for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$r.tmp/$i\"; done\n"
                        "/bin/mv \"$r.tmp\" \"$r\"\n"
                        "exit " +
                        std::to_string(exitCode) + "\n",
                    0755);
    }

    // Complete records whose name starts with `tag`.
    std::vector<Call> Records(const std::string& tag) const {
        std::vector<Call> calls;
        for (const auto& entry : fs::directory_iterator(RecordFolder())) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 is a prefix test. Requiring the tag plus a dot keeps "xdg"
            // from matching other tags, and ".tmp" folders are still being written, so they are
            // skipped.
            if (name.rfind(tag + ".", 0) != 0 || name.ends_with(".tmp")) continue;
            const std::string dir = entry.path().string() + "/";
            // An unreadable or non-numeric argc file yields -1, so the loop adds no arguments and
            // the call is recorded as empty.
            const auto argc = ParseInt64(ReadFileBytes(dir + "argc")).value_or(-1);
            Call call;
            for (std::int64_t i = 1; i <= argc; ++i) call.push_back(ReadFileBytes(dir + std::to_string(i)));
            calls.push_back(call);
        }
        return calls;
    }

    // Detached openers finish on their own: waits (up to a generous bound) for `count` records.
    std::vector<Call> WaitForRecords(const std::string& tag, std::size_t count) const {
        // The loop polls every 20 ms for up to 20 s and returns whatever it found, so the caller's
        // size assertion reports any shortfall.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<Call> calls = Records(tag);
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            calls = Records(tag);
        }
        return calls;
    }

    // waitpid(-1, WNOHANG) fails with ECHILD only when the process has no children at all, so
    // either a zombie or a still-running child makes this false.
    static bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

    testing::ViewsTempFolder m_tmp;
    std::string m_savedPath;
};

ResultRecord RowAt(const std::string& folder, const std::string& name) {
    ResultRecord row;
    row.Name = name;
    row.Folder = std::make_shared<const std::string>(folder);
    return row;
}

TEST_F(OpenActionsTest, OpenWithDesktopPassesAnAwkwardPathUnchangedAndLeavesNoZombie) {
    InstallFake("xdg-open", "xdg");
    // Blanks, both quotes, a command substitution, a glob and bytes that are not UTF-8.
    const std::string name = std::string("it's a \"$(touch pwned)\" `id` * \xff\xfe.txt");
    const std::string path = m_tmp.Write("files/" + name, "x");

    // Started is returned and no child remains, yet the record appears only later, which shows the
    // opener runs detached from this process.
    EXPECT_EQ(OpenWithDesktop(path), OpenOutcome::Started);
    EXPECT_TRUE(NoChildLeft()) << "the intermediate process must be reaped";

    const auto calls = WaitForRecords("xdg", 1);
    ASSERT_EQ(calls.size(), 1u);
    // The fake received exactly one argument equal to the path byte for byte, so no splitting,
    // quoting, glob expansion or substitution happened on the way.
    EXPECT_EQ(calls[0], Call{path});
    // The embedded "$(touch pwned)" must not have run, either in the files folder or in the
    // current directory.
    EXPECT_FALSE(fs::exists(m_tmp.Path() + "files/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenActionsTest, OpenWithDesktopOpensNothingForAMissingPathOrBrokenLink) {
    InstallFake("xdg-open", "xdg");
    const std::string target = m_tmp.Path() + "gone.txt";
    fs::create_symlink(target, m_tmp.Path() + "broken.txt");

    // A broken symlink counts as missing, so existence is judged by the link's target; an empty
    // path is also NoSuchPath.
    EXPECT_EQ(OpenWithDesktop(target), OpenOutcome::NoSuchPath);
    EXPECT_EQ(OpenWithDesktop(m_tmp.Path() + "broken.txt"), OpenOutcome::NoSuchPath);
    EXPECT_EQ(OpenWithDesktop(""), OpenOutcome::NoSuchPath);

    // A folder counts as existing. Once its record is in, nothing else may have been started.
    EXPECT_EQ(OpenWithDesktop(m_tmp.Path() + "records"), OpenOutcome::Started);
    // Exactly one record means the three refused calls above started nothing.
    const auto calls = WaitForRecords("xdg", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], Call{m_tmp.Path() + "records"});
}

TEST_F(OpenActionsTest, OpenWithDesktopFallsBackInOrderAndNeedsSomeOpener) {
    const std::string file = m_tmp.Write("a.txt", "x");
    // Only the later openers: the first of them on PATH wins.
    SetPath(m_tmp.Path() + "bin");
    // PATH now holds only the fake bin folder, and no xdg-open is installed there, so only the
    // later openers can be found.
    InstallFake("gnome-open", "gnome");
    InstallFake("kfmclient", "kfm");
    EXPECT_EQ(OpenWithDesktop(file), OpenOutcome::Started);
    // With both fakes present, kfmclient is chosen, and it receives "exec" before the path.
    EXPECT_EQ(WaitForRecords("kfm", 1), (std::vector<Call>{{"exec", file}}));

    fs::remove(m_tmp.Path() + "bin/kfmclient");
    EXPECT_EQ(OpenWithDesktop(file), OpenOutcome::Started);
    EXPECT_EQ(WaitForRecords("gnome", 1), (std::vector<Call>{{file}}));

    fs::remove(m_tmp.Path() + "bin/gnome-open");
    // An xdg-open file that lacks the execute bit is not a usable opener, and with every fake gone
    // the result is NoHandler.
    m_tmp.Write("bin/xdg-open", "not executable", 0644);
    EXPECT_EQ(OpenWithDesktop(file), OpenOutcome::NoHandler);
}

TEST_F(OpenActionsTest, AnOpenerThatCannotStartIsAnError) {
    // The script is executable, but its interpreter does not exist, so the start fails; both
    // functions report this by throwing, and every child is still reaped.
    m_tmp.Write("bin/xdg-open", "#!/nonexistent/interpreter\n", 0755);
    const std::string file = m_tmp.Write("a.txt", "x");
    EXPECT_THROW(OpenWithDesktop(file), Error);
    EXPECT_THROW(OpenFolderWindow(m_tmp.Path()), Error);
    EXPECT_TRUE(NoChildLeft());

    // When no opener can be found on PATH, OpenFolderWindow throws instead of returning a status.
    SetPath(m_tmp.Path() + "bin-missing");
    EXPECT_THROW(OpenFolderWindow(m_tmp.Path()), Error);
}

TEST_F(OpenActionsTest, OpenFolderWindowWaitsAndNeedsNoExistingFolder) {
    // The fake exits with 3 so that the test can check the value that OpenFolderWindow passes
    // back.
    InstallFake("xdg-open", "xdg", 3);
    const std::string folder = m_tmp.Path() + "no such folder $(x) \x80/";

    // The folder does not exist, yet the call still starts the opener and returns the opener's
    // exit status.
    EXPECT_EQ(OpenFolderWindow(folder), 3);
    // Returned only after the opener ended, so its record is already complete.
    const auto calls = Records("xdg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], Call{folder});
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(OpenActionsTest, MenuActionsOpenAtMostTenRows) {
    InstallFake("xdg-open", "xdg");
    std::vector<ResultRecord> rows;
    for (int i = 0; i < 11; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        m_tmp.Write(name, "x");
        rows.push_back(RowAt(m_tmp.Path(), name));
    }
    std::vector<const ResultRecord*> eleven;
    for (const auto& row : rows) eleven.push_back(&row);
    const std::vector<const ResultRecord*> ten(eleven.begin(), eleven.begin() + 10);

    // Eleven rows exceed the limit, so both actions refuse the whole selection rather than opening
    // the first ten.
    EXPECT_FALSE(OpenFilesOfRows(eleven));
    EXPECT_FALSE(OpenFoldersOfRows(eleven));
    EXPECT_TRUE(OpenFilesOfRows(ten));
    auto calls = WaitForRecords("xdg", 10);
    ASSERT_EQ(calls.size(), 10u);  // the refused eleven left no record behind
    // Records come back in directory-iteration order, not start order, so both lists are sorted
    // before they are compared.
    std::sort(calls.begin(), calls.end());
    std::vector<Call> expected;
    for (int i = 0; i < 10; ++i) expected.push_back({m_tmp.Path() + "f" + std::to_string(i) + ".txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls, expected);
}

TEST_F(OpenActionsTest, OpenFoldersOfRowsOpensTheFolderOncePerRow) {
    InstallFake("xdg-open", "dir");
    // Both rows name the same folder, which does not exist on disk.
    const ResultRecord a = RowAt("/srv/share/", "a.txt");
    const ResultRecord b = RowAt("/srv/share/", "b.txt");
    EXPECT_TRUE(OpenFoldersOfRows({&a, &b}));
    // No polling here, so each folder open must have finished before OpenFoldersOfRows returned;
    // the shared folder is opened once per row, not merged.
    EXPECT_EQ(Records("dir"), (std::vector<Call>{{"/srv/share/"}, {"/srv/share/"}}));
}

TEST(RowActionTest, DoubleClickAndContextMenuByColumn) {
    struct Case {
        int Column;
        RowAction DoubleClick;
        bool Menu;
    };
    // Column 0 has a context menu but no double-click action, column 1 opens the file, the sampled
    // columns 2 to 6 open the folder, and -1 and columns from 7 up get neither.
    const Case cases[] = {
        {-1, RowAction::None, false},     {0, RowAction::None, true},       {1, RowAction::OpenFile, true},
        {2, RowAction::OpenFolder, true}, {4, RowAction::OpenFolder, true}, {6, RowAction::OpenFolder, true},
        {7, RowAction::None, false},      {10, RowAction::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(DoubleClickAction(c.Column), c.DoubleClick);
        EXPECT_EQ(HasContextMenu(c.Column), c.Menu);
    }
}

}  // namespace
}  // namespace marl
