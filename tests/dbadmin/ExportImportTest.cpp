#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "dbadmin/DeleteDatabase.h"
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

// Importing the same archive twice gives the second copy index files of its own, so deleting
// one copy leaves the other whole and searchable.
TEST_F(ExportImportTest, ImportingTwiceGivesEachCopyItsOwnIndexFiles) {
    std::vector<DatabaseEntry> source = MakeThree(m_db, "");
    const std::string out = m_root + "MarlDB.exp";
    ExportDatabases({source[1], source[2]}, m_db, m_tmp, out, {});
    EXPECT_EQ(ReadZip(out).size(), 3u) << "beta was never indexed: its block only";

    const std::string db2 = m_root + "prog2/databases/";
    fs::create_directories(db2);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    ImportDatabases(out, db2, m_root + "prog2/tmp/", rows, search, {});
    Recorder second;
    ImportDatabases(out, db2, m_root + "prog2/tmp/", rows, search, second.Callbacks());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].Number, "4");
    EXPECT_EQ(rows[1].RealName, "ccccccccccccc");
    const std::string fresh = rows[3].RealName;
    EXPECT_NE(fresh, rows[1].RealName);
    EXPECT_EQ(fresh.size(), 13u);
    EXPECT_EQ(fresh.find_first_not_of("abcdefghijklmnopqrstuvwxy"), std::string::npos) << fresh;
    EXPECT_NE(rows[2].RealName, rows[0].RealName) << "the never-indexed beta gets a name of its own too";
    EXPECT_NE(std::find(second.Log.begin(), second.Log.end(),
                        "\"gamma\": ccccccccccccc is in use here already; imported as " + fresh),
              second.Log.end());
    EXPECT_EQ(ReadFileBytes(db2 + fresh + ".dbt"), SampleDbt("gamma"));

    CatalogueStore store(db2);
    DeleteDatabase(store, "ccccccccccccc");
    EXPECT_EQ(ReadFileBytes(db2 + fresh + ".dbt"), SampleDbt("gamma"));
    EXPECT_EQ(ReadFileBytes(db2 + fresh + ".prt"), SamplePrt("gamma"));
    std::vector<DatabaseEntry> left;
    ReadDataBases(db2, left, search);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[2].RealName, fresh);
}

// Only the index files that an imported row names are placed, never over a file of the
// databases folder; when the catalogue cannot be written, what was placed is taken back.
TEST_F(ExportImportTest, ImportPlacesOnlyNamedFilesAndTakesThemBackOnFailure) {
    MakeThree(m_db, "");
    const std::string before = ReadFileBytes(m_db + "aaaaaaaaaaaaa.dbt");
    std::vector<DatabaseEntry> incoming = {MakeRow("new", "nnnnnnnnnnnnn", "1")};
    std::vector<SearchDbRow> search;
    const std::string scratch = m_root + "incoming/";
    fs::create_directories(scratch);
    WriteDataBases(scratch, incoming, search);
    const std::string archive = m_root + "sneaky.exp";
    MakeZip(archive, {{"Databases.ini", ReadFileBytes(scratch + "Databases.ini")},
                      {"nnnnnnnnnnnnn.prt", SamplePrt("new")},
                      {"nnnnnnnnnnnnn.dbt", SampleDbt("new")},
                      {"aaaaaaaaaaaaa.dbt", "replaced by an archive\n"}});
    std::vector<DatabaseEntry> rows;
    Recorder rec;
    ImportDatabases(archive, m_db, m_tmp, rows, search, rec.Callbacks());
    EXPECT_EQ(ReadFileBytes(m_db + "aaaaaaaaaaaaa.dbt"), before);
    EXPECT_NE(std::find(rec.Log.begin(), rec.Log.end(),
                        "Not imported: \"aaaaaaaaaaaaa.dbt\" belongs to no database of the archive"),
              rec.Log.end());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(ReadFileBytes(m_db + "nnnnnnnnnnnnn.dbt"), SampleDbt("new"));

    // The same archive into a folder whose catalogue is damaged: refused, nothing left behind.
    const std::string db3 = m_root + "prog3/databases/";
    fs::create_directories(db3);
    const std::string damaged = ";Databases - NOT EDIT - v.2020\nNumberDatabases:-1\n\n";
    WriteFileAtomic(db3 + "Databases.ini", damaged);
    EXPECT_THROW(ImportDatabases(archive, db3, m_root + "prog3/tmp/", rows, search, {}), Error);
    EXPECT_EQ(ReadFileBytes(db3 + "Databases.ini"), damaged);
    std::vector<std::string> left = TreeOf(db3);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find(".prt") != std::string::npos || n.find(".dbt") != std::string::npos; }), 0)
        << "placed files are taken back";
}

// An entry that unpacks to far more than its compressed size is refused before it is written.
TEST_F(ExportImportTest, CompressionBombIsRefused) {
    const std::string archive = m_root + "bomb.exp";
    MakeZip(archive, {{"Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:0\n\n"},
                      {"zzzzzzzzzzzzz.dbt", std::string(8u << 20, '\0')}});
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    try {
        ImportDatabases(archive, m_db, m_tmp, rows, search, {});
        FAIL() << "the bomb was unpacked";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("more than 200 times its size"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(m_db + "zzzzzzzzzzzzz.dbt"));
    EXPECT_FALSE(fs::exists(m_tmp));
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
