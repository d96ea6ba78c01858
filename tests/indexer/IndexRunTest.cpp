// Index runs over several catalogue rows: recording, missing folders, stops, the marker file
// and write errors.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/RunState.h"
#include "indexer/IndexRun.h"
#include "indexer/IndexerTestSupport.h"
#include "indexer/Schedule.h"

namespace marl {
namespace {

using testing::MakeDir;
using testing::ReadIndex;
using testing::TempDir;
using testing::WriteFile;

// Builds a catalogue row whose numeric text fields all start parseable, so a run has values to
// overwrite and compare. Each include folder is followed by "[///]", so {"/a", "/b"} becomes
// "/a[///]/b[///]". `checked` sets Active: an ordinary run skips unchecked rows, as the first test
// shows.
DatabaseEntry Row(const std::string& realName, const std::vector<std::string>& include, bool checked = true) {
    DatabaseEntry row;
    row.RealName = realName;
    row.NameDatabase = "db " + realName;
    for (const auto& f : include) row.Include += f + "[///]";
    row.Active = checked;
    row.TotalItems = "0";
    row.SizeDatabase = "0";
    row.LastUpdate = "0";
    row.TimeIndex = "-";
    row.ScheduledText = "No";
    row.TypeSheduled = "0";
    // Every and TimeEvery together give the repeat step; the first test expects these two values
    // to make the next start fall one day later at the same time of day.
    row.Every = "1";
    row.TimeEvery = "2";
    // 2000-01-01 03:00:00 (date) and 1970-01-01 03:00:00 (time of day)
    row.StartDate = "946695600";
    row.StartTime = "10800";
    return row;
}

// A tree of `folders` folders holding `files` files each.
void MakeTree(const std::string& root, int folders, int files) {
    // Folder names are appended to root, so root must end with "/". A run counts folders × (files
    // + 1) items and not the root itself: 2 and 3 give 8, 1 and 1 give 2, and 70 and 70 give 4970.
    for (int d = 0; d < folders; ++d) {
        std::string dir = root + "dir" + std::to_string(d) + "/";
        MakeDir(dir);
        // The long names make each entry line big, so the 70×70 tree in the write-error test goes
        // past the size limit.
        for (int f = 0; f < files; ++f) WriteFile(dir + "file-with-a-longish-name-" + std::to_string(f), "x");
    }
}

// Lists /proc/self/fd and skips "." and "..". The open directory stream adds one descriptor to
// every count alike, so counts taken before and after a run stay comparable.
int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (const dirent* de = ::readdir(dir)) count += de->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// Sorted, so that a folder's content compares with a fixed list whatever order the directory
// returns.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh temporary folder with an empty databases folder in `db`, a default
// RunState and the rows it fills in. IndexRun updates rows, searchRows and state in place, and the
// tests read them afterwards.
class IndexRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = tmp / "db/";
        MakeDir(db);
        // The tests compare against FormatSize and FormatDateTime, so runs and checks must format
        // with the same default locale.
        SetCurrentLocale(LocaleFormats{});
    }
    // IndexRun calls `pump` repeatedly during the run, once per folder with the root included, as
    // the stop test counts. Tests use it to watch the marker, to stop the run or to change files
    // while indexing.
    IndexRunResult Run(const std::function<void()>& pump = {}) {
        IndexEnvironment env{db, state, progress, pump, LocaleFormats{}};
        return IndexRun(rows, searchRows, env);
    }
    // A run must leave this state whether it completes, stops or throws: no run flags set, the
    // writer idle, no current database and no marker file.
    void ExpectAtRest() {
        EXPECT_FALSE(state.IndexingActive);
        EXPECT_FALSE(state.ScheduledRun);
        EXPECT_TRUE(state.WriterIdle);
        EXPECT_TRUE(state.CurrentRealName.empty());
        EXPECT_FALSE(FileExists(db + kMarkerFileName));
    }

    TempDir tmp;
    std::string db;
    RunState state;
    IndexProgress progress;
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
};

TEST_F(IndexRunTest, RecordsTheResultSavesTheCatalogueAndAdvancesTheSchedule) {
    MakeTree(tmp / "data/", 2, 3);
    rows = {Row("first", {tmp / "data"}), Row("unchecked", {tmp / "data"}, false)};
    bool markerSeen = false;
    std::int64_t before = NowLocalUnixSeconds();
    IndexRunResult result = Run([&] { markerSeen = markerSeen || FileExists(db + kMarkerFileName); });
    std::int64_t after = NowLocalUnixSeconds();

    // The marker can only be seen from inside the pump, that is while indexing goes on.
    EXPECT_TRUE(markerSeen);
    ExpectAtRest();
    EXPECT_EQ(result.Indexed, std::vector<size_t>{0});
    EXPECT_FALSE(result.Stopped);
    const DatabaseEntry& row = rows[0];
    EXPECT_EQ(row.TotalItems, "8");
    EXPECT_EQ(row.ItemsText, "8");
    EXPECT_EQ(row.Status, "Completed");
    EXPECT_EQ(row.TypeStatus, "08");
    // The expected size is the sum of both index files, measured without following links.
    std::int64_t size = testing::LStatSize(db + "first.prt") + testing::LStatSize(db + "first.dbt");
    EXPECT_EQ(row.SizeDatabase, std::to_string(size));
    EXPECT_EQ(row.SizeText, FormatSize(size));
    std::int64_t lastUpdate = *ParseInt64(row.LastUpdate);
    EXPECT_TRUE(lastUpdate >= before && lastUpdate <= after);
    EXPECT_EQ(row.LastUpdateText, FormatDateTime(lastUpdate));
    EXPECT_NE(row.TimeIndex, "-");
    // Daily at 03:00 from 2000: the first 03:00 not before the end of the run.
    std::int64_t next = *ParseInt64(row.StartDate);
    // The new StartTime is set to the same value as the new StartDate.
    EXPECT_EQ(row.StartTime, row.StartDate);
    EXPECT_EQ((next % 86400), 10800);
    EXPECT_TRUE(next >= after && next < before + 86400);
    EXPECT_EQ(rows[1].TotalItems, "0");  // not taken

    // The catalogue on disk is what the rows say, and the search list now offers the database.
    std::vector<DatabaseEntry> reread;
    std::vector<SearchDbRow> rereadSearch;
    // Reading the file back shows that the run saved the catalogue; searchRows, empty before, now
    // lists the indexed row.
    ReadDataBases(db, reread, rereadSearch);
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[0].TotalItems, "8");
    EXPECT_EQ(reread[0].StartDate, row.StartDate);
    ASSERT_EQ(searchRows.size(), 1u);
    EXPECT_EQ(searchRows[0].NameRealHide, "first");
    EXPECT_TRUE(searchRows[0].Checked);
    EXPECT_EQ(ReadIndex(db, "first").Entries.size(), 8u);
}

// A database another program adds after this run's caller read the catalogue, or while the
// run goes on, is still in the file when the run has written its results.
TEST_F(IndexRunTest, RowsAddedByOthersMeanwhileAreKept) {
    MakeTree(tmp / "data/", 1, 1);
    rows = {Row("mine", {tmp / "data"})};
    std::vector<SearchDbRow> unused;
    WriteDataBases(db, rows, unused);  // what the caller read
    CatalogueStore other(db);
    // "before" is written after the caller's copy was taken, so `rows` in memory never has it.
    other.Transact([&](std::vector<DatabaseEntry>& disk) { disk.push_back(Row("before", {tmp / "data"}, false)); });
    int pumps = 0;
    Run([&] {
        // The first pump falls inside the run. The expected file order mine, before, during shows
        // that the run merges its result into the file instead of writing its own rows over it.
        if (++pumps == 1)
            other.Transact([&](std::vector<DatabaseEntry>& disk) { disk.push_back(Row("during", {tmp / "data"}, false)); });
    });
    std::vector<DatabaseEntry> disk;
    ReadDataBases(db, disk, unused);
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0].RealName, "mine");
    EXPECT_EQ(disk[0].TotalItems, "2");
    EXPECT_EQ(disk[1].RealName, "before");
    EXPECT_EQ(disk[2].RealName, "during");
}

TEST_F(IndexRunTest, MissingFolderKeepsTheOldIndexAndTheRunGoesOn) {
    MakeTree(tmp / "data/", 1, 1);
    // One missing folder out of two is enough to skip the whole database.
    rows = {Row("broken", {tmp / "data", tmp / "not-there"}), Row("fine", {tmp / "data"})};
    rows[0].TotalItems = "42";
    rows[0].SizeDatabase = "99";
    // Old files with known content show that a skipped database's index is not rewritten.
    WriteFile(db + "broken.prt", "old prt\n");
    WriteFile(db + "broken.dbt", "old dbt\n");

    IndexRunResult result = Run();
    ExpectAtRest();
    EXPECT_EQ(result.PathNotFound, std::vector<size_t>{0});
    EXPECT_EQ(result.Indexed, std::vector<size_t>{1});
    EXPECT_EQ(rows[0].Status, "Error: Path not Found");
    EXPECT_EQ(rows[0].TypeStatus, "06");
    EXPECT_EQ(rows[0].TotalItems, "42");
    EXPECT_EQ(rows[0].SizeDatabase, "99");
    EXPECT_EQ(ReadFileBytes(db + "broken.prt"), "old prt\n");
    EXPECT_EQ(ReadFileBytes(db + "broken.dbt"), "old dbt\n");
    EXPECT_NE(rows[0].StartDate, "946695600");  // its schedule moves on all the same
    EXPECT_EQ(rows[1].TypeStatus, "08");
    EXPECT_EQ(rows[1].TotalItems, "2");
}

TEST_F(IndexRunTest, StopDuringTheSecondOfThreeDatabases) {
    MakeTree(tmp / "data/", 5, 2);
    rows = {Row("one", {tmp / "data"}), Row("two", {tmp / "data"}), Row("three", {tmp / "data"})};
    rows[2].Status = "Queued";
    rows[2].TypeStatus = "01";
    int calls = 0;
    // Database one pumps 6 times (root + 5 folders); stop in the third folder of database two.
    IndexRunResult result = Run([&] {
        // Trace: call 7 reads database two's root and its 5 folder entries, call 8 reads dir0 with
        // 2 files, and call 9 clears IndexingActive, which leaves the 7 entries expected below.
        if (++calls == 6 + 3) state.IndexingActive = false;
    });
    ExpectAtRest();
    EXPECT_TRUE(result.Stopped);
    // A stopped database still counts as indexed with what it had read. The third, queued row
    // keeps its status and gets no index file.
    EXPECT_EQ(result.Indexed, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(rows[0].TypeStatus, "08");
    EXPECT_EQ(rows[0].TotalItems, "15");
    EXPECT_EQ(rows[1].TypeStatus, "08");
    EXPECT_EQ(rows[1].TotalItems, "7");  // its 5 folder entries and the first folder's 2 files
    EXPECT_EQ(ReadIndex(db, "two").Entries.size(), 7u);
    EXPECT_EQ(rows[2].TypeStatus, "01");
    EXPECT_EQ(rows[2].TotalItems, "0");
    EXPECT_FALSE(FileExists(db + "three.dbt"));
}

TEST_F(IndexRunTest, ScheduledRunTakesDueRowsWhateverTheirCheckMarks) {
    MakeTree(tmp / "data/", 1, 1);
    rows = {Row("due", {tmp / "data"}, false), Row("checked", {tmp / "data"}, true)};
    rows[0].ScheduledText = "Yes";
    rows[0].TypeSheduled = "1";
    // Row's start date lies long before now, so the scheduled row is due at once.
    ASSERT_TRUE(MarkDueRows(rows, NowLocalUnixSeconds()));
    // A scheduled run takes the due row although it is unchecked, and it leaves out the checked
    // row that has no schedule.
    state.ScheduledRun = true;
    IndexRunResult result = Run();
    ExpectAtRest();
    EXPECT_EQ(result.Indexed, std::vector<size_t>{0});
    EXPECT_EQ(rows[0].Status, "Scheduled Completed");
    EXPECT_EQ(rows[0].TypeStatus, "07");
    EXPECT_FALSE(IsDue(rows[0], NowLocalUnixSeconds()));
    EXPECT_EQ(rows[1].TotalItems, "0");
}

TEST_F(IndexRunTest, ExistingMarkerRefusesAndIsLeftAlone) {
    MakeTree(tmp / "data/", 1, 1);
    rows = {Row("one", {tmp / "data"})};
    // A marker that names no ended process counts as held. The run then writes neither an index
    // nor the catalogue, and it removes nothing.
    WriteFile(db + kMarkerFileName, "\n");
    EXPECT_EQ(CheckIndexStart(db, state, rows), IndexStart::MarkerPresent);
    IndexRunResult result = Run();
    EXPECT_TRUE(result.Refused);
    EXPECT_TRUE(FileExists(db + kMarkerFileName));
    EXPECT_FALSE(FileExists(db + "one.dbt"));
    EXPECT_FALSE(FileExists(db + "Databases.ini"));
    EXPECT_FALSE(state.IndexingActive);
}

TEST_F(IndexRunTest, MarkerOfAKilledRunIsClearedAndSaidSo) {
    MakeTree(tmp / "data/", 1, 1);
    rows = {Row("one", {tmp / "data"})};
    MarkerHolder gone = CurrentProcessHolder("marlfind-cli");
    // The child exits at once and is reaped, so the marker names a holder known to have ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    gone.Pid = child;
    WriteFile(db + kMarkerFileName, FormatMarker(gone));

    IndexRunResult result = Run();
    EXPECT_FALSE(result.Refused);
    EXPECT_EQ(result.Indexed, std::vector<size_t>{0});
    EXPECT_NE(result.ClearedMarker.find("marlfind-cli (process " + std::to_string(child) + ") has ended"),
              std::string::npos)
        << result.ClearedMarker;
    ExpectAtRest();
    EXPECT_EQ(ReadIndex(db, "one").Entries.size(), 2u);

    // A stale marker does not refuse the window's start either.
    WriteFile(db + kMarkerFileName, FormatMarker(gone));
    // CheckIndexStart removes the stale marker itself, not only IndexRun.
    EXPECT_EQ(CheckIndexStart(db, state, rows), IndexStart::Ready);
    EXPECT_FALSE(FileExists(db + kMarkerFileName));
}

// Each check decides before the next is tried. A missing folder wins over an active search, and
// that wins over nothing to index. A scheduled run passes the last check even with no row checked.
TEST_F(IndexRunTest, StartChecksComeInOrder) {
    rows = {Row("one", {"/"}, false)};
    EXPECT_EQ(CheckIndexStart(tmp / "nowhere/", state, rows), IndexStart::DatabasesFolderMissing);
    state.SearchingActive = true;
    EXPECT_EQ(CheckIndexStart(db, state, rows), IndexStart::SearchActive);
    state.SearchingActive = false;
    EXPECT_EQ(CheckIndexStart(db, state, rows), IndexStart::NothingToIndex);
    state.ScheduledRun = true;
    EXPECT_EQ(CheckIndexStart(db, state, rows), IndexStart::Ready);
}

// Restores the file size limit and SIGXFSZ on the way out.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, and the old limits are saved for the destructor. SIGXFSZ is
    // ignored because its default action would end the test process at the limit.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST_F(IndexRunTest, WriteErrorEndsTheRunCleanlyAndTheNextRunWorks) {
    // About 300 KB of entry lines: the first buffer flush already meets the limit below.
    MakeTree(tmp / "data/", 70, 70);
    rows = {Row("full", {tmp / "data"})};
    WriteFile(db + "full.prt", "old prt\n");
    WriteFile(db + "full.dbt", "old dbt\n");
    // Counted before the run, so that the failing run is shown to close every descriptor it
    // opened.
    int descriptors = OpenDescriptorCount();
    {
        // 16 KiB is far below what the tree's entry lines need, so a write to full.dbt fails.
        FileSizeLimit limit(16 * 1024);
        try {
            Run();
            ADD_FAILURE() << "the run should fail";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(db + "full.dbt"), std::string::npos) << e.what();
        }
    }
    ExpectAtRest();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // Only the two old files are left: whatever the failed run created was removed, and the old
    // files were not replaced.
    EXPECT_EQ(FilesIn(db), (std::vector<std::string>{"full.dbt", "full.prt"}));  // no temporaries
    EXPECT_EQ(ReadFileBytes(db + "full.dbt"), "old dbt\n");
    EXPECT_EQ(rows[0].TotalItems, "0");

    // The limit ends with the block above, so the same rows now index fully: 70 × (70 + 1) = 4970.
    IndexRunResult again = Run();
    EXPECT_EQ(again.Indexed, std::vector<size_t>{0});
    EXPECT_EQ(rows[0].TotalItems, "4970");
    ExpectAtRest();
}

TEST_F(IndexRunTest, RemovedDatabasesFolderEndsTheRunWithAnErrorNamingTheFile) {
    MakeTree(tmp / "data/", 3, 1);
    rows = {Row("lost", {tmp / "data"})};
    int descriptors = OpenDescriptorCount();
    try {
        // The pump deletes the databases folder at the first call, so the run's later writes fail.
        // The error must name a file under db that starts with "lost.".
        Run([&] { std::filesystem::remove_all(db); });
        ADD_FAILURE() << "the run should fail";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(db + "lost."), std::string::npos) << e.what();
    }
    ExpectAtRest();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);

    // Recreating the folder is enough for the next run: 3 × (1 + 1) = 6 items.
    MakeDir(db);
    EXPECT_EQ(Run().Indexed, std::vector<size_t>{0});
    EXPECT_EQ(rows[0].TotalItems, "6");
}

TEST_F(IndexRunTest, NameLeadingOutOfTheDatabasesFolderIsRefused) {
    MakeTree(tmp / "data/", 1, 1);
    // With "../", the name would place the index files outside db. The run throws, and neither the
    // file nor its temporary appears in tmp.
    rows = {Row("../escape", {tmp / "data"})};
    EXPECT_THROW(Run(), Error);
    ExpectAtRest();
    EXPECT_FALSE(FileExists(tmp / "escape.dbt"));
    EXPECT_FALSE(FileExists(tmp / "escape.dbt.tmp"));
}

}  // namespace
}  // namespace marl
