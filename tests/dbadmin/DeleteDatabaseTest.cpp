#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "dbadmin/DeleteDatabase.h"

namespace marl::test {
namespace {

class DeleteDatabaseTest : public ProgramFolderTest {
protected:
    std::vector<DatabaseEntry> MakeRows(const std::vector<std::string>& titles) {
        std::vector<DatabaseEntry> rows;
        for (const std::string& t : titles) {
            const std::string realName(13, t[0]);
            rows.push_back(MakeRow(t, realName, "1"));
            rows.back().Number = std::to_string(rows.size());
            WriteIndexFiles(m_db, realName, SamplePrt(t), SampleDbt(t));
        }
        std::vector<SearchDbRow> search;
        WriteDataBases(m_db, rows, search);
        WriteFileAtomic(m_db + kTreeFileName, "/home/u/\n");
        return rows;
    }
};

TEST_F(DeleteDatabaseTest, SecondOfThreeIsRemovedAndTheRestRenumbered) {
    std::vector<DatabaseEntry> rows = MakeRows({"alpha", "beta", "gamma"});
    WriteFileAtomic(m_db + "bbbbbbbbbbbbb.dbp", "left by other software");
    DeleteOutcome outcome = DeleteDatabase(rows, 1, m_db);
    EXPECT_TRUE(outcome.CatalogueDirty);
    EXPECT_TRUE(outcome.FilesLeft.empty());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].NameDatabase, "alpha");
    EXPECT_EQ(rows[1].NameDatabase, "gamma");
    EXPECT_EQ(rows[1].Number, "2");
    EXPECT_EQ(TreeOf(m_db), (std::vector<std::string>{"Databases.ini", "aaaaaaaaaaaaa.dbt", "aaaaaaaaaaaaa.prt",
                                                     "ggggggggggggg.dbt", "ggggggggggggg.prt", "tree.txt"}));
}

TEST_F(DeleteDatabaseTest, TheOnlyOneTakesCatalogueAndOutlineWithIt) {
    std::vector<DatabaseEntry> rows = MakeRows({"alpha"});
    DeleteOutcome outcome = DeleteDatabase(rows, 0, m_db);
    EXPECT_FALSE(outcome.CatalogueDirty);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(TreeOf(m_db), std::vector<std::string>{});
}

TEST_F(DeleteDatabaseTest, NeverLeavesTheDatabasesFolderAndRejectsBadIndex) {
    std::vector<DatabaseEntry> rows = MakeRows({"alpha", "beta"});
    WriteFileAtomic(m_prog + "victim.prt", "not ours to delete");
    rows[0].RealName = "../victim";
    DeleteOutcome outcome = DeleteDatabase(rows, 0, m_db);
    EXPECT_TRUE(fs::exists(m_prog + "victim.prt"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Number, "1");
    EXPECT_TRUE(outcome.CatalogueDirty);
    EXPECT_THROW(DeleteDatabase(rows, 1, m_db), Error);
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
}  // namespace marl::test
