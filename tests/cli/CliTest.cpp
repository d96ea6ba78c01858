// marlfind-cli as a user runs it: real processes over real folders.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "cli/CliTestSupport.h"
#include "core/Catalogue.h"
#include "core/Format.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "indexer/IndexerTestSupport.h"

namespace marl {
namespace {

using testing::CliPath;
using testing::Entry;
using testing::MakeDir;
using testing::MakeLink;
using testing::ProcessResult;
using testing::RunProcess;
using testing::SetMTime;
using testing::TempDir;
using testing::WriteFile;

// Each test gets a fresh temporary tree with a scratch working folder and a databases folder that
// every CLI run is pointed at.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override { MakeDir(scratch); }

    // marlfind-cli --databases <db> args...
    ProcessResult Cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        // Prepends the program and its databases option, so tests list only the command and its
        // arguments.
        args.insert(args.begin(), {CliPath(), "--databases", db});
        return RunProcess(args, scratch, env);
    }
    // Only the database rows matter to these tests; the search-list rows are read and dropped.
    std::vector<DatabaseEntry> Catalogue() {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> searchRows;
        ReadDataBases(db, rows, searchRows);
        return rows;
    }
    std::string Create(const std::string& title, const std::string& folder) {
        // A create that fails is recorded with its stderr but does not stop the test; the trimmed
        // stdout is the new database's real name.
        ProcessResult r = Cli({"create", "--title", title, "--include", folder});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return Trim(r.Out);
    }

    TempDir tmp;
    // Both paths end in "/" so that file names can simply be appended. They are declared after tmp
    // because they are initialised from it.
    std::string scratch = tmp / "scratch/";
    std::string db = tmp / "db/";
};

// The entries `find` reports below `root`, as the index should hold them: "%y" "d" is a folder,
// "l" a link ("F" when "%Y" says it leads to a folder), anything else "a"; times shifted by `offset`.
std::multiset<Entry> FindEntries(const std::string& root, const std::string& scratch, std::int64_t offset) {
    ProcessResult r =
        RunProcess({"find", root, "-mindepth", "1", "-printf", "%h/\\0%f\\0%y\\0%Y\\0%s\\0%T@\\0"}, scratch);
    if (r.ExitCode != 0) throw std::runtime_error("find failed: " + r.Err);
    std::vector<std::string> fields;
    for (size_t pos = 0; pos < r.Out.size();) {
        size_t end = r.Out.find('\0', pos);
        fields.push_back(r.Out.substr(pos, end - pos));
        pos = end + 1;
    }
    std::multiset<Entry> entries;
    // Reads complete groups of six; the NUL after the last field adds no extra group.
    for (size_t i = 0; i + 6 <= fields.size(); i += 6) {
        // A folder becomes 'f', a link whose target is a folder 'F', any other link 'A' (a
        // dangling one included), and everything else 'a'.
        char type = fields[i + 2] == "d" ? 'f' : fields[i + 2] == "l" ? (fields[i + 3] == "d" ? 'F' : 'A') : 'a';
        // "%T@" has a fractional part, and floor drops it to whole seconds.
        auto seconds = static_cast<std::int64_t>(std::floor(std::stod(fields[i + 5])));
        entries.insert({fields[i], fields[i + 1], type, *ParseInt64(fields[i + 4]), seconds + offset});
    }
    return entries;
}

// Builds a tree of 6 folders, 6 files and 3 links, so both the CLI and find must report 15 entries
// below home (find skips home itself because of -mindepth 1).
TEST_F(CliTest, CreateAndIndexAgreeWithFind) {
    const std::string home = tmp / "home/";
    MakeDir(home + "docs/old/older");
    MakeDir(home + ".config");
    MakeDir(home + "empty");
    MakeDir(home + "Ünïcödé folder");
    WriteFile(home + "docs/report.pdf", std::string(12345, 'r'));
    SetMTime(home + "docs/report.pdf", 1000000000);
    WriteFile(home + "docs/old/notes.txt", "old");
    SetMTime(home + "docs/old/notes.txt", 631152000);  // 1990, before any summer time question
    WriteFile(home + "docs/old/older/deep.txt", "deep");
    WriteFile(home + ".config/app.ini", "[x]");
    WriteFile(home + "name with spaces.txt", "s");
    WriteFile(home + "Ünïcödé folder/fichier é.txt", "u");
    MakeLink("docs", home + "music");
    MakeLink("/nonexistent/target", home + "dangling");
    MakeLink("docs/report.pdf", home + "photo.jpg");
    SetMTime(home + "photo.jpg", 1500000000);

    // A zone three hours east of UTC: every time in the index is the local wall-clock time.
    const std::vector<std::string> zone = {"TZ=XYZ-3"};
    ProcessResult created = Cli({"create", "--title", "Home", "--include", home}, zone);
    ASSERT_EQ(created.ExitCode, 0) << created.Err;
    std::string realName = Trim(created.Out);
    ProcessResult indexed = Cli({"index", "Home"}, zone);
    ASSERT_EQ(indexed.ExitCode, 0) << indexed.Err;
    // The output line is the real name, title, state and entry count, separated by tabs.
    EXPECT_EQ(indexed.Out, realName + "\tHome\tCompleted\t15\n");

    auto index = testing::ReadIndex(db, realName);
    EXPECT_EQ(index.Folders[0], home);
    std::multiset<Entry> expected = FindEntries(home, scratch, 3 * 3600);
    EXPECT_EQ(expected.size(), 15u);
    EXPECT_EQ(index.EntrySet(), expected);
    // Folders that hold something have a folder line; the empty one has none.
    EXPECT_EQ(index.FolderSet(),
              (std::set<std::string>{home, home + "docs/", home + "docs/old/", home + "docs/old/older/",
                                     home + ".config/", home + "Ünïcödé folder/"}));

    // The catalogue row, as `list` shows it.
    auto rows = Catalogue();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TotalItems, "15");
    ProcessResult listed = Cli({"list"});
    EXPECT_EQ(listed.ExitCode, 0);
    // The last column depends on the machine: a root file system with a UUID is "connected",
    // one without (a container) leaves the folder "unknown" but there.
    const std::string line = realName + "\tHome\t15\t" + rows[0].SizeDatabase + "\t" + rows[0].LastUpdate +
                             "\tFalse\t" + home + "[///]\t";
    const std::string header = "RealName\tNameDatabase\tTotalItems\tSizeDatabase\tLastUpdate\tScheduledDB\tInclude\tState\n";
    EXPECT_TRUE(listed.Out == header + line + "connected\n" || listed.Out == header + line + "unknown\n") << listed.Out;
}

TEST_F(CliTest, CreateWritesTheRowTheNewDialogWould) {
    MakeDir(tmp / "a");
    MakeDir(tmp / "b");
    ProcessResult r =
        Cli({"create", "--title", "  Backup  ", "--include", tmp / "a", "--include=" + tmp / "b", "--exclude",
             tmp / "a/cache", "--every", "3", "--unit", "day", "--start", "2024-02-29 04:05:06"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto rows = Catalogue();
    ASSERT_EQ(rows.size(), 1u);
    const DatabaseEntry& row = rows[0];
    EXPECT_EQ(row.RealName, Trim(r.Out));
    EXPECT_EQ(row.NameDatabase, "Backup");
    EXPECT_EQ(row.Include, tmp / "a[///]" + tmp / "b[///]");
    EXPECT_EQ(row.Exclude, tmp / "a/cache[///]");
    EXPECT_TRUE(row.Active);
    EXPECT_EQ(row.TypeSheduled, "1");
    EXPECT_EQ(row.Every, "3");
    EXPECT_EQ(row.TimeEvery, "2");
    // 2024-02-29 is a valid leap day; the start is stored as local Unix seconds in both fields.
    EXPECT_EQ(row.StartDate, std::to_string(ToLocalUnixSeconds({2024, 2, 29, 4, 5, 6})));
    EXPECT_EQ(row.StartTime, row.StartDate);
    EXPECT_EQ(row.TotalItems, "0");
    EXPECT_EQ(row.TimeIndex, "-");
    EXPECT_FALSE(row.ID.empty());

    // A relative folder is stored as the absolute one it means.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    ProcessResult relative = Cli({"create", "--title", "Rel", "--include", "a"});
    // Restored before the ASSERT below, so an early return cannot leave the test process in tmp.
    std::filesystem::current_path(cwd);
    ASSERT_EQ(relative.ExitCode, 0) << relative.Err;
    EXPECT_EQ(Catalogue().at(1).Include, tmp / "a[///]");
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndChangeNothing) {
    // Each case is a missing or bad command, option or value. The 30th of February is an invalid
    // date, and the last case names a database that does not exist.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"create", "--include", "/tmp"},
        {"create", "--title", "T"},
        {"create", "--title", "", "--include", "/tmp"},
        {"create", "--title", "T", "--include", "/tmp", "--every", "0"},
        {"create", "--title", "T", "--include", "/tmp", "--unit", "week"},
        {"create", "--title", "T", "--include", "/tmp", "--start", "2024-02-30 00:00:00"},
        {"create", "--title", "T", "--include"},
        {"index", "--bogus"},
        {"index", "no-such-database"},
    };
    for (const auto& args : cases) {
        ProcessResult r = Cli(args);
        // Names a failing case by its first two arguments in the test output.
        std::string shown = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(r.ExitCode, 2) << shown;
        EXPECT_NE(r.Err.find("marlfind-cli: "), std::string::npos) << shown;
        EXPECT_TRUE(r.Out.empty()) << shown;
    }
    // No case may write the catalogue, not even an empty one.
    EXPECT_FALSE(FileExists(db + "Databases.ini"));
}

TEST_F(CliTest, MarkerFileRefusesCreateAndIndex) {
    MakeDir(tmp / "data");
    std::string name = Create("Data", tmp / "data");
    // A marker file in the databases folder makes create, a named index and a full index all
    // refuse.
    WriteFile(db + kMarkerFileName, "\n");
    std::string before = ReadFileBytes(db + "Databases.ini");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"create", "--title", "More", "--include", tmp / "data"}, {"index", name}, {"index"}}) {
        ProcessResult r = Cli(args);
        EXPECT_EQ(r.ExitCode, 2) << args[0];
        EXPECT_NE(r.Err.find("Please, Stop Index"), std::string::npos) << r.Err;
    }
    // The refusals leave the catalogue byte for byte, keep the marker, and write no index file.
    EXPECT_EQ(ReadFileBytes(db + "Databases.ini"), before);
    EXPECT_TRUE(FileExists(db + kMarkerFileName));
    EXPECT_FALSE(FileExists(db + name + ".dbt"));
}

TEST_F(CliTest, ADamagedLineIsQuotedWithItsControlCharactersWrittenOut) {
    MakeDir(db);
    // A title line that sets the terminal's window title and rings its bell when printed raw.
    std::string catalogue = ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\x1b]0;owned\x07";
    // The NUL is appended separately because building from the literal would stop at that byte.
    catalogue += '\0';
    catalogue += "x\n\n";
    WriteFile(db + "Databases.ini", catalogue);
    ProcessResult r = Cli({"list"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find('\x07'), std::string::npos) << r.Err;
    // The escaped form uses uppercase hex with a "\x" prefix, and the raw bytes must not appear at
    // all.
    EXPECT_NE(r.Err.find("1\\x1B]0;owned\\x07\\x00x"), std::string::npos) << r.Err;
}

TEST_F(CliTest, IndexReportsAMissingFolderAndIndexesTheRest) {
    MakeDir(tmp / "here");
    WriteFile(tmp / "here/file", "x");
    // The folder "gone" is never made; create still succeeds, and only indexing notices.
    std::string gone = Create("Gone", tmp / "gone");
    std::string here = Create("Here", tmp / "here");
    ProcessResult r = Cli({"index"});  // both rows are checked
    // One failed row makes the exit code 2, yet the other row is still indexed with its single
    // file, and the marker is removed afterwards.
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("\"Gone\" (" + gone + "): Error: Path not Found"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, here + "\tHere\tCompleted\t1\n");
    EXPECT_FALSE(FileExists(db + kMarkerFileName));
}

TEST_F(CliTest, ScheduledIndexesOnlyWhatIsDue) {
    MakeDir(tmp / "data");
    // A start long past with a one-day repeat is due at once; the "Manual" row has no schedule.
    ProcessResult made = Cli({"create", "--title", "Due", "--include", tmp / "data", "--every", "1", "--unit", "day",
                              "--start", "2000-01-01 00:00:00"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    Create("Manual", tmp / "data");

    ProcessResult r = Cli({"index", "--scheduled"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, Trim(made.Out) + "\tDue\tScheduled Completed\t0\n");
    auto rows = Catalogue();
    // After the run, the next start has been moved to now or later.
    EXPECT_GE(*ParseInt64(rows[0].StartDate), NowLocalUnixSeconds());
    EXPECT_EQ(rows[1].TotalItems, "0");
    EXPECT_FALSE(FileExists(db + rows[1].RealName + ".dbt"));

    ProcessResult again = Cli({"index", "--scheduled"});
    // Exit code 1 with empty output means nothing was due.
    EXPECT_EQ(again.ExitCode, 1);  // nothing due until the next midnight
    EXPECT_TRUE(again.Out.empty());
}

// A copy of the companion in a program folder of its own, with or without a marl.ini.
class ProgramFolderTest : public CliTest {
protected:
    // A copy of the program in its own folder lets Own run it without "--databases", so it falls
    // back to its own settings and folders.
    void SetUp() override {
        CliTest::SetUp();
        MakeDir(program);
        std::filesystem::copy_file(CliPath(), program + "marlfind-cli");
    }
    ProcessResult Own(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {program + "marlfind-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, scratch);
    }
    std::string program = tmp / "program/";
};

TEST_F(ProgramFolderTest, DatabasesBesideTheProgramByDefault) {
    MakeDir(tmp / "data");
    ProcessResult empty = Own({"list"});
    // An empty catalogue prints only the header and exits with 1.
    EXPECT_EQ(empty.ExitCode, 1);
    EXPECT_EQ(empty.Out, "RealName\tNameDatabase\tTotalItems\tSizeDatabase\tLastUpdate\tScheduledDB\tInclude\tState\n");
    ASSERT_EQ(Own({"create", "--title", "T", "--include", tmp / "data"}).ExitCode, 0);
    EXPECT_TRUE(FileExists(program + "databases/Databases.ini"));
}

TEST_F(ProgramFolderTest, SettingsNameTheFolderAndTheCheckMarks) {
    MakeDir(tmp / "data");
    WriteFile(tmp / "data/f", "x");
    std::string first = Create("First", tmp / "data");
    std::string second = Create("Second", tmp / "data");
    // With this marl.ini the run uses the fixture's databases folder and indexes only "Second";
    // the file is checked afterwards for being unchanged.
    const std::string ini = ";Marlfind INI\n00001040:" + db + "\n00000800:ft\n";
    WriteFile(program + "marl.ini", ini);

    ProcessResult r = Own({"index"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, second + "\tSecond\tCompleted\t1\n");
    auto rows = Catalogue();
    EXPECT_TRUE(rows[0].Active);  // the stored check marks stay as they were
    EXPECT_EQ(rows[0].TotalItems, "0");
    EXPECT_EQ(ReadFileBytes(program + "marl.ini"), ini);  // never written

    // When marl.ini names a folder that does not exist, list exits with 1, and stderr names both
    // that folder and the program's own databases folder.
    WriteFile(program + "marl.ini", "00001040:" + tmp / "nowhere/" + "\n");
    ProcessResult fallback = Own({"list"});
    EXPECT_EQ(fallback.ExitCode, 1);
    EXPECT_NE(fallback.Err.find(tmp / "nowhere/"), std::string::npos) << fallback.Err;
    EXPECT_NE(fallback.Err.find(program + "databases/"), std::string::npos) << fallback.Err;
}

TEST_F(CliTest, InterruptStopsLikeStopIndex) {
    // /usr is a big tree every system has: the walk is still going when the signal comes.
    std::string name = Create("System", "/usr");
    pid_t pid =
        testing::SpawnProcess({CliPath(), "--databases", db, "index", "System"}, scratch + "out", scratch + "err");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 100 µs for at most 20 seconds; the signal is sent even if the deadline passes
    // first.
    while (!FileExists(db + kMarkerFileName) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(pid, SIGINT);
    int exitCode = testing::WaitExitCode(pid);

    std::string err = ReadFileBytes(scratch + "err");
    // An interrupted run exits with 2, says "stopped" and removes the marker.
    EXPECT_EQ(exitCode, 2) << err;
    EXPECT_NE(err.find("stopped"), std::string::npos) << err;
    EXPECT_FALSE(FileExists(db + kMarkerFileName));
    // The row records what was walked, and the index files hold exactly that.
    auto rows = Catalogue();
    ASSERT_EQ(rows.size(), 1u);
    auto index = testing::ReadIndex(db, name);
    // The stored count must equal the entries actually written, and stdout still reports the row
    // as Completed with that count.
    EXPECT_EQ(rows[0].TotalItems, std::to_string(index.Entries.size()));
    EXPECT_EQ(ReadFileBytes(scratch + "out"), name + "\tSystem\tCompleted\t" + rows[0].TotalItems + "\n");
    EXPECT_GT(*ParseInt64(rows[0].LastUpdate), 0);
}

}  // namespace
}  // namespace marl
