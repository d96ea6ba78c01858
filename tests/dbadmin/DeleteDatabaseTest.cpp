/*
 * Each test builds a databases folder with MakeRows, runs DeleteDatabase through a CatalogueStore
 * opened on it, and checks the returned DeleteOutcome against what ReadDataBases and TreeOf then
 * find on disk. The cases cover removing a middle row and renumbering the rest, removing the only
 * row, a catalogue that cannot be rewritten, a RealName that points out of the folder, and a name
 * that matches no row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "dbadmin/DeleteDatabase.h"

namespace marl::test {
namespace {

class DeleteDatabaseTest : public ProgramFolderTest {
protected:
    void MakeRows(const std::vector<std::string>& titles) {
        std::vector<DatabaseEntry> rows;
        for (const std::string& t : titles) {
            // The RealName is thirteen copies of the title's first letter, so "beta" becomes
            // "bbbbbbbbbbbbb"; titles must start with different letters or rows would share index
            // files.
            const std::string realName(13, t[0]);
            rows.push_back(MakeRow(t, realName, "1"));
            WriteIndexFiles(m_db, realName, SamplePrt(t), SampleDbt(t));
        }
        std::vector<SearchDbRow> search;
        WriteDataBases(m_db, rows, search);
        // tree.txt is written so each test can see whether a deletion keeps it or removes it.
        WriteFileAtomic(m_db + kTreeFileName, "/home/u/\n");
    }
    std::vector<DatabaseEntry> OnDisk() {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        ReadDataBases(m_db, rows, search);
        return rows;
    }
};

TEST_F(DeleteDatabaseTest, SecondOfThreeIsRemovedAndTheRestRenumbered) {
    MakeRows({"alpha", "beta", "gamma"});
    // A .dbp file with the deleted RealName is missing from the expected tree below, so every file
    // of that name goes, and FilesLeft stays empty.
    WriteFileAtomic(m_db + "bbbbbbbbbbbbb.dbp", "left by other software");
    CatalogueStore store(m_db);
    DeleteOutcome outcome = DeleteDatabase(store, "bbbbbbbbbbbbb");
    EXPECT_TRUE(outcome.RowsLeft);
    EXPECT_TRUE(outcome.FilesLeft.empty());
    ASSERT_EQ(outcome.Rows.size(), 2u);
    EXPECT_EQ(outcome.Rows[1].NameDatabase, "gamma");
    EXPECT_EQ(outcome.Rows[1].Number, "2");
    std::vector<DatabaseEntry> disk = OnDisk();
    ASSERT_EQ(disk.size(), 2u);
    EXPECT_EQ(disk[0].NameDatabase, "alpha");
    EXPECT_EQ(disk[1].NameDatabase, "gamma");
    // TreeOf sorts by byte value, so the uppercase "Databases.ini" comes before the lowercase
    // index names.
    EXPECT_EQ(TreeOf(m_db), (std::vector<std::string>{"Databases.ini", "aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt",
                                                     "ggggggggggggg.dbt", "ggggggggggggg.prt", "tree.txt"}));
}

TEST_F(DeleteDatabaseTest, TheOnlyOneTakesCatalogueAndOutlineWithIt) {
    MakeRows({"alpha"});
    CatalogueStore store(m_db);
    DeleteOutcome outcome = DeleteDatabase(store, "aaaaaaaaaaaaa");
    EXPECT_FALSE(outcome.RowsLeft);
    EXPECT_TRUE(outcome.Rows.empty());
    EXPECT_EQ(TreeOf(m_db), std::vector<std::string>{});
}

// The catalogue is written first: when that fails, every index file is still there and the
// damaged catalogue is not touched.
TEST_F(DeleteDatabaseTest, AFailedCatalogueWriteRemovesNoFile) {
    MakeRows({"alpha", "beta"});
    std::string damaged = ReadFileBytes(m_db + "Databases.ini");
    // 17 is the length of "NumberDatabases:2"; the "x" makes the count unreadable.
    damaged.replace(damaged.find("NumberDatabases:2"), 17, "NumberDatabases:x");
    WriteFileAtomic(m_db + "Databases.ini", damaged);
    CatalogueStore store(m_db);
    EXPECT_THROW(DeleteDatabase(store, "aaaaaaaaaaaaa"), Error);
    EXPECT_TRUE(fs::exists(m_db + "aaaaaaaaaaaaa.prt"));
    EXPECT_TRUE(fs::exists(m_db + "aaaaaaaaaaaaa.dbt"));
    EXPECT_EQ(ReadFileBytes(m_db + "Databases.ini"), damaged);
}

TEST_F(DeleteDatabaseTest, NeverLeavesTheDatabasesFolderAndRejectsUnknownNames) {
    MakeRows({"alpha", "beta"});
    std::vector<DatabaseEntry> rows = OnDisk();
    // "../victim" would resolve to m_prog + "victim.prt", one folder above the databases folder.
    rows[0].RealName = "../victim";
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    WriteFileAtomic(m_prog + "victim.prt", "not ours to delete");
    CatalogueStore store(m_db);
    // The row leaves the catalogue and the one left is renumbered 1, but the file outside the
    // databases folder stays.
    DeleteOutcome outcome = DeleteDatabase(store, "../victim");
    EXPECT_TRUE(fs::exists(m_prog + "victim.prt"));
    ASSERT_EQ(outcome.Rows.size(), 1u);
    EXPECT_EQ(outcome.Rows[0].Number, "1");
    // A RealName that matches no row throws and leaves the remaining row on disk.
    EXPECT_THROW(DeleteDatabase(store, "zzzzzzzzzzzzz"), Error);
    EXPECT_EQ(OnDisk().size(), 1u);
}

}  // namespace
}  // namespace marl::test
