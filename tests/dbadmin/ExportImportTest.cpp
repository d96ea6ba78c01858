#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/Error.h"
#include "dbadmin/ExportArchive.h"
#include "dbadmin/ImportArchive.h"

namespace marl::test {
namespace {

struct Recorder {
    std::vector<std::string> Log;
    std::vector<int> Progress;
    ArchiveCallbacks Callbacks() {
        ArchiveCallbacks cb;
        cb.Log = [this](const std::string& line) { Log.push_back(line); };
        cb.Progress = [this](int p) { Progress.push_back(p); };
        return cb;
    }
};

class ExportImportTest : public ProgramFolderTest {
protected:
    // Three databases "alpha", "beta", "gamma"; alpha is checked and beta was never indexed.
    std::vector<DatabaseEntry> MakeThree(const std::string& dbFolder, const std::string& prefix) {
        std::vector<DatabaseEntry> rows = {MakeRow(prefix + "alpha", prefix + "aaaaaaaaaaaaa", "1", true),
                                           MakeRow(prefix + "beta", prefix + "bbbbbbbbbbbbb", "0"),
                                           MakeRow(prefix + "gamma", prefix + "ccccccccccccc", "1")};
        rows[2].ScheduledText = UiText("vCap4120");
        rows[2].TypeSheduled = "1";
        for (const DatabaseEntry& r : rows) {
            if (r.TotalItems != "0") WriteIndexFiles(dbFolder, r.RealName, SamplePrt(r.NameDatabase), SampleDbt(r.NameDatabase));
        }
        std::vector<SearchDbRow> search;
        WriteDataBases(dbFolder, rows, search);
        return rows;
    }
};

TEST_F(ExportImportTest, TwoOfThreeRoundTripBetweenProgramFolders) {
    std::vector<DatabaseEntry> source = MakeThree(m_db, "");
    const std::string out = m_root + "backup.exp";
    Recorder exportRec;
    ExportDatabases({source[0], source[2]}, m_db, m_tmp, out, exportRec.Callbacks());
    EXPECT_EQ(exportRec.Log, (std::vector<std::string>{"Read Databases ...", "Compress Databases ...", "", "Successful!"}));
    EXPECT_FALSE(fs::exists(m_tmp)) << "the scratch folder is emptied and removed";

    // The archive: a flat catalogue of the two, every one unchecked, and their index files byte for byte.
    Entries entries = ReadZip(out);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Databases.ini", "aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt",
                                               "ccccccccccccc.dbt", "ccccccccccccc.prt"}));
    std::vector<std::string> cat = SplitLines(entries[0].second);
    ASSERT_EQ(cat.size(), 3u + 2 * 16);
    EXPECT_EQ(cat[1], "NumberDatabases:2");
    EXPECT_EQ(cat[3], "         Active:False") << "alpha was checked in the list";
    EXPECT_EQ(cat[4], "   NameDatabase:alpha");
    EXPECT_EQ(cat[19], "         Active:False");
    EXPECT_EQ(cat[20], "   NameDatabase:gamma");
    EXPECT_EQ(cat[27], "    ScheduledDB:True");
    EXPECT_EQ(entries[2].second, SamplePrt("alpha"));
    EXPECT_EQ(entries[3].second, SampleDbt("gamma"));

    // A second program folder with three databases of its own.
    const std::string db2 = m_root + "prog2/databases/";
    const std::string tmp2 = m_root + "prog2/tmp/";
    fs::create_directories(db2);
    std::vector<DatabaseEntry> rows = MakeThree(db2, "other-");
    std::vector<SearchDbRow> search;
    RebuildSearchRows(rows, search);
    Recorder importRec;
    ImportResult result = ImportDatabases(out, db2, tmp2, rows, search, importRec.Callbacks());

    EXPECT_EQ(result.Format, ArchiveFormat::V2020);
    EXPECT_EQ(result.RowsAdded, 2u);
    EXPECT_EQ(importRec.Progress, (std::vector<int>{1, 2, 7, 0}));
    EXPECT_EQ(importRec.Log,
              (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...", "Read Databases ...", "Ending ...",
                                        "Update Databases ...", "", "Successful!", ""}));
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i : {3u, 4u}) {
        const DatabaseEntry& r = rows[i];
        const DatabaseEntry& orig = source[i == 3 ? 0 : 2];
        EXPECT_EQ(r.Number, std::to_string(i + 1));
        EXPECT_FALSE(r.Active);
        EXPECT_EQ(r.Status, "");
        EXPECT_EQ(r.TypeStatus, "");
        for (int f : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23})
            EXPECT_EQ(r.Field(f), orig.Field(f)) << "row " << i + 1 << " field " << f;
        EXPECT_EQ(ReadFileBytes(db2 + r.RealName + ".prt"), SamplePrt(orig.NameDatabase));
        EXPECT_EQ(ReadFileBytes(db2 + r.RealName + ".dbt"), SampleDbt(orig.NameDatabase));
    }
    EXPECT_FALSE(fs::exists(tmp2));

    // The catalogue on disk holds the five rows; the new ones enter the search list checked.
    std::vector<DatabaseEntry> reread;
    std::vector<SearchDbRow> rereadSearch;
    ReadDataBases(db2, reread, rereadSearch);
    ASSERT_EQ(reread.size(), 5u);
    EXPECT_EQ(reread[3].RealName, "aaaaaaaaaaaaa");
    EXPECT_FALSE(reread[4].Active);
    ASSERT_EQ(search.size(), 4u);
    EXPECT_EQ(search[3].NameRealHide, "ccccccccccccc");
    EXPECT_TRUE(search[3].Checked);
}

TEST_F(ExportImportTest, ImportingTwiceGivesRowsSharingIndexFiles) {
    std::vector<DatabaseEntry> source = MakeThree(m_db, "");
    const std::string out = m_root + "MarlDB.exp";
    ExportDatabases({source[1], source[2]}, m_db, m_tmp, out, {});
    EXPECT_EQ(ReadZip(out).size(), 3u) << "beta was never indexed: its block only";

    const std::string db2 = m_root + "prog2/databases/";
    fs::create_directories(db2);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    ImportDatabases(out, db2, m_root + "prog2/tmp/", rows, search, {});
    ImportDatabases(out, db2, m_root + "prog2/tmp/", rows, search, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].Number, "4");
    EXPECT_EQ(rows[1].RealName, rows[3].RealName);
    EXPECT_EQ(TreeOf(db2), (std::vector<std::string>{"Databases.ini", "ccccccccccccc.dbt", "ccccccccccccc.prt"}));
}

TEST(ExportWorkNameTest, FileNameWithoutFolderAndLastExtension) {
    EXPECT_EQ(ExportWorkName("/home/u/backup.exp"), "backup.zip");
    EXPECT_EQ(ExportWorkName("MarlDB.exp"), "MarlDB.zip");
    EXPECT_EQ(ExportWorkName("/x/a.b.exp"), "a.b.zip");
    EXPECT_EQ(ExportWorkName("/x/plain"), "plain.zip");
}

// A failure midway leaves neither scratch files nor a partial or replaced output file.
TEST_F(ExportImportTest, FailureMidwayLeavesNoPartialFiles) {
    std::vector<DatabaseEntry> rows = MakeThree(m_db, "");
    const std::string out = m_root + "out.exp";
    WriteFileAtomic(out, "previous export");

    // An index file that cannot be read (a folder in its place).
    fs::remove(m_db + "ccccccccccccc.dbt");
    fs::create_directory(m_db + "ccccccccccccc.dbt");
    try {
        ExportDatabases({rows[0], rows[2]}, m_db, m_tmp, out, {});
        FAIL() << "an unreadable index file must stop the export";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("ccccccccccccc.dbt"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(m_tmp));
    EXPECT_EQ(ReadFileBytes(out), "previous export");
    fs::remove(m_db + "ccccccccccccc.dbt");
    WriteFileAtomic(m_db + "ccccccccccccc.dbt", std::string(300 * 1024, 'x'));

    // The disk filling up while the index files are copied (a file-size limit gives the same EFBIG/ENOSPC-like
    // write error from the kernel).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        ExportDatabases({rows[2]}, m_db, m_tmp, out, {});
    } catch (const Error& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find("Cannot write"), std::string::npos) << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(fs::exists(m_tmp));
    EXPECT_EQ(ReadFileBytes(out), "previous export");

    // An output folder that does not exist: the last step fails.
    EXPECT_THROW(ExportDatabases({rows[0]}, m_db, m_tmp, m_root + "missing/out.exp", {}), Error);
    EXPECT_FALSE(fs::exists(m_tmp));
    EXPECT_FALSE(fs::exists(m_root + "missing"));
}

TEST_F(ExportImportTest, RefusesWhatWouldWriteOutsideItsFolders) {
    std::vector<DatabaseEntry> rows = MakeThree(m_db, "");
    // The scratch folder is emptied after packing: an output there would vanish.
    fs::create_directories(m_tmp);
    EXPECT_THROW(ExportDatabases({rows[0]}, m_db, m_tmp, m_tmp + "out.exp", {}), Error);
    // A RealName leading out of the databases folder would copy to outside the scratch folder.
    rows[0].RealName = "../evil";
    EXPECT_THROW(ExportDatabases({rows[0]}, m_db, m_tmp, m_root + "out.exp", {}), Error);
    EXPECT_FALSE(fs::exists(m_root + "out.exp"));
    EXPECT_FALSE(fs::exists(m_prog + "evil.prt"));
}

}  // namespace
}  // namespace marl::test
