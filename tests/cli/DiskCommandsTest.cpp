// The companion and removable disks: the state column of `list`, index-on-connect set by
// `create` and `edit`, and `index --connected` / `search --connected`, over a real loop-mounted
// disk where the machine allows one.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "core/Catalogue.h"
#include "core/DatabaseSettings.h"
#include "core/Text.h"
#include "indexer/IndexerTestSupport.h"
#include "indexer/LoopDisk.h"

namespace marl {
namespace {

using testing::CliPath;
using testing::LoopDisk;
using testing::MakeDir;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

// Each test runs the real program against its own `db` folder under a TempDir; `scratch` only
// holds the captured stdout.txt and stderr.txt, which every run overwrites.
class DiskCommandsTest : public ::testing::Test {
protected:
    // RunProcess opens its output files inside `scratch`, so the folder has to exist before the
    // first command; `db` is left for `create` to make, or is made by hand where a test writes the
    // catalogue itself.
    void SetUp() override { MakeDir(scratch); }
    // `args` is taken by value so that putting the program path and `--databases db` in front
    // leaves the caller's list untouched.
    ProcessResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {CliPath(), "--databases", db});
        return RunProcess(args, scratch);
    }
    // The State column of the database `realName` in `list`.
    std::string StateOf(const std::string& realName) {
        // A row counts as this database's only if the line starts with the real name and a tab
        // (rfind at position 0 is a prefix test); the state is whatever follows the last tab, so
        // it has to be the last column.
        for (const std::string& line : SplitLines(Cli({"list"}).Out))
            if (line.rfind(realName + "\t", 0) == 0) return line.substr(line.rfind('\t') + 1);
        // A visible placeholder, so that a failed comparison shows the row was missing rather than
        // an empty state.
        return "(not listed)";
    }

    TempDir tmp;
    std::string scratch = tmp / "scratch/";
    std::string db = tmp / "db/";
};

TEST_F(DiskCommandsTest, ListIndexAndSearchFollowTheDisk) {
    // Tests that need a loop disk are skipped, not failed, where the machine cannot make or mount
    // one; SkipReason says why.
    LoopDisk disk(tmp.Path(), "MARLCLI");
    if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
    const std::string mountPoint = tmp / "media/MARLCLI";
    if (!disk.Mount(mountPoint)) GTEST_SKIP() << disk.SkipReason();
    WriteFile(mountPoint + "/report.txt", "x");
    MakeDir(tmp / "home");
    WriteFile(tmp / "home/report-copy.txt", "x");

    // The real name printed by `create` is the key into the settings file, where
    // `--index-on-connect` is stored.
    ProcessResult created = Cli({"create", "--title", "Stick", "--include", mountPoint, "--index-on-connect"});
    ASSERT_EQ(created.ExitCode, 0) << created.Err;
    const std::string stick = Trim(created.Out);
    const std::string home = Trim(Cli({"create", "--title", "Home", "--include", tmp / "home"}).Out);
    const DatabaseSettingsMap settings = ReadDatabaseSettings(db);
    ASSERT_EQ(settings.count(stick), 1u);
    EXPECT_TRUE(settings.at(stick).IndexOnConnect);
    ASSERT_EQ(settings.at(stick).Folders.size(), 1u);
    // `create` records the disk that holds the folder, by label and by UUID, and the later state
    // texts are built from both.
    const FolderDisk recorded = settings.at(stick).Folders[0].Disk;
    EXPECT_EQ(recorded.Label, "MARLCLI");
    EXPECT_FALSE(recorded.Uuid.empty());
    EXPECT_EQ(StateOf(stick), "connected");

    // With both disks present, `--connected` indexes every database: the one on the loop disk and
    // the one in the home folder.
    ProcessResult indexed = Cli({"index", "--connected"});
    ASSERT_EQ(indexed.ExitCode, 0) << indexed.Err;
    EXPECT_NE(indexed.Out.find(stick + "\tStick\tCompleted"), std::string::npos) << indexed.Out;
    EXPECT_NE(indexed.Out.find(home + "\tHome\tCompleted"), std::string::npos) << indexed.Out;

    disk.Unmount();
    // Once the disk is gone, the state names the recorded label and UUID.
    EXPECT_EQ(StateOf(stick), "not connected: MARLCLI (" + recorded.Uuid + ")");
    // The absent disk's database is left out; the other one is still searched and indexed.
    ProcessResult all = Cli({"search", "--format", "tsv", "report"});
    // Without `--connected`, the unmounted disk's database is still searched from the index
    // written before, so both files match.
    EXPECT_EQ(SplitLines(all.Out).size(), 3u) << all.Out;  // header and two hits
    ProcessResult connected = Cli({"search", "--connected", "--format", "tsv", "report"});
    ASSERT_EQ(connected.ExitCode, 0) << connected.Err;
    ASSERT_EQ(SplitLines(connected.Out).size(), 2u) << connected.Out;
    EXPECT_NE(SplitLines(connected.Out)[1].find("report-copy.txt"), std::string::npos);
    ProcessResult reindexed = Cli({"index", "--connected"});
    // The absent disk's database is skipped, so its real name never appears in the output.
    EXPECT_EQ(reindexed.Out.find(stick), std::string::npos) << reindexed.Out;

    // Back at another place, it is the same disk; but its recorded folder is now the empty
    // mount point it left behind, which is not indexed over the disk's index.
    ASSERT_TRUE(disk.Mount(tmp / "elsewhere/MARLCLI"));
    // The disk is recognised by its recorded identity, not by the path it is mounted at.
    EXPECT_EQ(StateOf(stick), "connected");
    ProcessResult elsewhere = Cli({"index", "--connected"});
    EXPECT_EQ(elsewhere.Out.find(stick), std::string::npos) << elsewhere.Out;
    // The one hit comes from the index written at the first mount point; it shows that the skipped
    // run did not replace it with an index of the empty folder.
    EXPECT_EQ(Cli({"search", "--count", "--db", "Stick", "report"}).Out, "1\n");
}

TEST_F(DiskCommandsTest, EditSetsIndexOnConnectAndTheTitle) {
    MakeDir(tmp / "data");
    const std::string name = Trim(Cli({"create", "--title", "Data", "--include", tmp / "data"}).Out);
    // operator[] on the settings map, used where the test expects the entry to be present.
    EXPECT_FALSE(ReadDatabaseSettings(db)[name].IndexOnConnect);
    // A byte copy taken before `edit`, to prove the setting goes only to the settings file.
    const std::string catalogue = ReadFileBytes(db + "Databases.ini");

    ProcessResult on = Cli({"edit", "Data", "--index-on-connect"});
    ASSERT_EQ(on.ExitCode, 0) << on.Err;
    // `edit` prints the real name and the title, separated by a tab.
    EXPECT_EQ(on.Out, name + "\tData\n");
    EXPECT_TRUE(ReadDatabaseSettings(db)[name].IndexOnConnect);
    EXPECT_EQ(ReadFileBytes(db + "Databases.ini"), catalogue) << "the catalogue has no place for the setting";

    // The database can also be named by its real name, and one `edit` may change both the setting
    // and the title.
    ASSERT_EQ(Cli({"edit", name, "--no-index-on-connect", "--title", "Renamed"}).ExitCode, 0);
    EXPECT_FALSE(ReadDatabaseSettings(db)[name].IndexOnConnect);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    ReadDataBases(db, rows, search);
    EXPECT_EQ(rows[0].NameDatabase, "Renamed");

    // Each is a usage error: no database named, no change asked for, an unknown database, an
    // unknown option, a blank title, and two index modes at once.
    const std::vector<std::vector<std::string>> wrong = {{"edit"},
                                                         {"edit", "Renamed"},
                                                         {"edit", "nobody", "--index-on-connect"},
                                                         {"edit", "Renamed", "--bogus"},
                                                         {"edit", "Renamed", "--title", " "},
                                                         {"index", "--connected", "--scheduled"}};
    // The size and the last argument tell the failing case apart in the message.
    for (const auto& args : wrong) EXPECT_EQ(Cli(args).ExitCode, 2) << args.size() << " " << args.back();
}

TEST_F(DiskCommandsTest, AFolderOnADiskNeverSeenHereIsNotConnected) {
    // Made on another machine: its ID names a disk this one does not have.
    MakeDir(db);
    DatabaseEntry row;
    row.NameDatabase = "Theirs";
    row.RealName = "abcdefghijklm";
    row.Include = "/media/zoe/TRAVEL/pics[///]";
    // The ID holds one bracketed disk ID per included folder; the expected state pairs the path's
    // last component with this ID.
    row.ID = "<feed-0001>";
    // Every numeric field is given a number, since the catalogue reader rejects counts that are
    // not numbers.
    row.TotalItems = row.SizeDatabase = row.LastUpdate = row.StartDate = row.StartTime = "0";
    row.Every = "1";
    row.TimeEvery = "1";
    row.TypeSheduled = "0";
    std::vector<SearchDbRow> search;
    WriteDataBases(db, {row}, search);
    EXPECT_EQ(StateOf(row.RealName), "not connected: TRAVEL (feed-0001)");
    ProcessResult r = Cli({"index", "--connected"});
    // Exit code 1, not the usage error 2: the command was valid, but no database could run.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no database has its disks connected where they were indexed"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace marl
