/*
 * Tests the tree browser in two parts. ParseTreeOutline turns indented lines into nested
 * TreeNodes, SortTreeOutline and CompareTreeCaptions order them, and TreeNodePath joins captions
 * back into a path. A fixture writes a folder file (.prt) and an entry file (.dbt) so that
 * LoadDatabaseTree and ReadFolderEntries can be checked against real files. Those checks cover
 * sorting by extension, reading far into a large file, using a folder file left waiting by
 * interrupted renames, empty results for unknown, missing or busy databases, and error messages
 * that name the file and line. AppRunState is global and is reset after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/ResultRecord.h"
#include "settings/UiText.h"
#include "views/FolderEntries.h"
#include "views/TreeOutline.h"
#include "views/TypeIconIndex.h"
#include "views/ViewsTempFolder.h"

namespace marl {
namespace {

// "caption@line" of every node, depth first, children indented by two blanks per level.
void Dump(const std::vector<TreeNode>& nodes, std::string& out, int depth = 0) {
    for (const TreeNode& n : nodes) {
        // Each depth level adds two blanks before "caption@line", so the expected strings show
        // nesting and source line together.
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.Caption + "@" + std::to_string(n.Line) + "\n";
        Dump(n.Children, out, depth + 1);
    }
}
std::string Dump(const std::vector<TreeNode>& nodes) {
    std::string out;
    Dump(nodes, out);
    return out;
}

TEST(TreeOutlineTest, DepthComesFromLeadingTabsAndBlanks) {
    // Each leading tab or blank adds one level of depth. A line far deeper than the one before it
    // attaches as a child of that line rather than leaving a gap.
    const std::vector<std::string> lines = {
        "/home/u/",        // 0
        "\tdocs",          // 1
        "\t\told",         // 2
        "",                // 3: skipped
        "\t \tdeep",       // 4: two tabs and a blank make depth 3, one below "old"
        "\tmusic",         // 5
        "\t\t\t\t\tjump",  // 6: far deeper than its predecessor: becomes its child
        "/srv/",           // 7
        "\t",              // 8: only indentation, an empty caption
    };
    EXPECT_EQ(Dump(ParseTreeOutline(lines)),
              "/home/u/@0\n"
              "  docs@1\n"
              "    old@2\n"
              "      deep@4\n"
              "  music@5\n"
              "    jump@6\n"
              "/srv/@7\n"
              "  @8\n");
}

TEST(TreeOutlineTest, SortsEveryLevelCaseInsensitivelyWithARepeatableTie) {
    std::vector<TreeNode> tree = ParseTreeOutline({"/z/", "\tbeta", "\tAlpha", "\t\tz", "\t\tY", "\talpha", "/a/"});
    SortTreeOutline(tree);
    // Every level is sorted independently. "Alpha" and "alpha" are equal when case is ignored, and
    // the tie is settled by CompareTreeCaptions, which places "Alpha" first.
    EXPECT_EQ(Dump(tree),
              "/a/@6\n"
              "/z/@0\n"
              "  Alpha@2\n"
              "    Y@4\n"
              "    z@3\n"
              "  alpha@5\n"
              "  beta@1\n");
    EXPECT_LT(CompareTreeCaptions("Alpha", "alpha"), 0);
    EXPECT_GT(CompareTreeCaptions("alpha", "Alpha"), 0);
    EXPECT_EQ(CompareTreeCaptions("x", "x"), 0);
}

TEST(TreeOutlineTest, NodePathJoinsCaptionsWithTheRootSeparator) {
    // The separator is taken from the root caption, and every caption is followed by it, including
    // the last one; with no captions the result is empty.
    EXPECT_EQ(TreeNodePath({"/home/u/"}), "/home/u/");
    EXPECT_EQ(TreeNodePath({"/home/u/", "docs", "old"}), "/home/u/docs/old/");
    EXPECT_EQ(TreeNodePath({"C:\\data\\", "x"}), "C:\\data\\x\\");
    EXPECT_EQ(TreeNodePath({}), "");
}

// A small database written the way the indexer writes it: folder file and entry file.
class TreeBrowserTest : public ::testing::Test {
protected:
    // AppRunState is process-wide, so the busy-database flags set in one test would otherwise leak
    // into the next.
    void TearDown() override { AppRunState() = RunState{}; }

    void WriteIndex(const std::string& realName, const std::vector<std::string>& folders,
                    const std::vector<std::string>& entryLines) {
        std::string prt;
        for (std::size_t i = 0; i < folders.size(); ++i)
            AppendFolderLine(prt, static_cast<std::int64_t>(i), folders[i]);
        m_tmp.Write(realName + ".prt", prt);
        std::string dbt = ";Databases - NOT EDIT - v.2020\n";
        for (const std::string& line : entryLines) dbt += line + "\n";
        m_tmp.Write(realName + ".dbt", dbt);
    }

    testing::ViewsTempFolder m_tmp;
};

TEST_F(TreeBrowserTest, TwoIncludedFoldersGiveTwoSortedTopLevelNodes) {
    WriteIndex("dbone",
               {"/srv/zeta/", "/srv/zeta/b/", "/srv/zeta/a/", "/srv/zeta/a/x/", "/home/alpha/", "/home/alpha/ lead/"},
               {});
    // Blanks around the database name are trimmed. The " lead" folder loses its leading blank
    // because the outline reads leading blanks as indentation.
    const auto tree = LoadDatabaseTree(m_tmp.Path(), "  dbone \t");
    EXPECT_EQ(Dump(tree),
              "/home/alpha/@4\n"
              "  lead@5\n"  // the blank after the indentation is gone
              "/srv/zeta/@0\n"
              "  a@2\n"
              "    x@3\n"
              "  b@1\n");
    // Loading writes a tree.txt into the database folder, and the empty case below shows that no
    // such file appears when there is no tree.
    EXPECT_TRUE(FileExists(m_tmp.Path() + "tree.txt"));
    // The node paths the browser builds lead back to the folder file's paths, except for the
    // folder whose leading blank the outline lost.
    EXPECT_EQ(TreeNodePath({tree[1].Caption, tree[1].Children[0].Caption, tree[1].Children[0].Children[0].Caption}),
              "/srv/zeta/a/x/");
    EXPECT_EQ(TreeNodePath({tree[0].Caption, tree[0].Children[0].Caption}), "/home/alpha/lead/");
    // The rebuilt path "/home/alpha/lead/" differs from the stored "/home/alpha/ lead/", so that
    // folder's entries cannot be found.
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "dbone", "/home/alpha/lead/", "One").Rows.empty());
}

TEST_F(TreeBrowserTest, NoTreeWithoutAUsableFolderFileOrWhileTheDatabaseIsWritten) {
    EXPECT_TRUE(LoadDatabaseTree(m_tmp.Path(), "neverindexed").empty());
    m_tmp.Write("tiny.prt", "0\n");
    // A folder file holding only "0" yields no tree, just as a missing one does.
    EXPECT_TRUE(LoadDatabaseTree(m_tmp.Path(), "tiny").empty());
    EXPECT_FALSE(FileExists(m_tmp.Path() + "tree.txt"));

    WriteIndex("busy", {"/data/"}, {"0[///]a.txt[///]a[///]1[///]2"});
    // While indexing runs on this same real name, the browser returns nothing; once
    // CurrentRealName names another database, the same files read normally.
    AppRunState().IndexingActive = true;
    AppRunState().CurrentRealName = "busy";
    EXPECT_TRUE(LoadDatabaseTree(m_tmp.Path(), "busy").empty());
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "busy", "/data/", "Busy").Rows.empty());
    AppRunState().CurrentRealName = "other";
    EXPECT_EQ(LoadDatabaseTree(m_tmp.Path(), "busy").size(), 1u);
    EXPECT_EQ(ReadFolderEntries(m_tmp.Path(), "busy", "/data/", "Busy").Size(), 1u);
}

TEST_F(TreeBrowserTest, FolderEntriesAreTheFolderBlockSortedByExtension) {
    // Entry fields are folder number, name, type letter, size and time. Lines are grouped by
    // folder number, and the last line is not a valid entry at all.
    WriteIndex("db", {"/data/", "/data/sub/", "/data/sub/deeper/"},
               {
                   "0[///]top.txt[///]a[///]5[///]100",
                   "0[///]sub[///]f[///]4096[///]100",
                   "1[///]notes[///]a[///]0[///]86400",
                   "1[///]Report.PDF[///]a[///]2048[///]90000",
                   "1[///]odd[///]name.doc[///]a[///]7[///]90061",
                   "1[///].profile[///]a[///]9[///]1",
                   "1[///]clip.mp4[///]A[///]11[///]2",
                   "1[///]deeper[///]f[///]4096[///]3",
                   "2[///]inner.txt[///]a[///]1[///]4",
                   "not an index line: reading must have stopped before this",
               });
    // "/data/sub/" is folder 1, so only the six lines starting with "1" belong to its block.
    const ResultList list = ReadFolderEntries(m_tmp.Path(), "db", "/data/sub/", "Data");

    struct Expected {
        const char* Name;
        std::int64_t Index;
        char Type;
        const char* Extension;
        int Icon;
    };
    // Folders sort first under the " Folder" key, then named extensions ignoring case (.doc, .mp4,
    // .PDF), then names without an extension. Index is the row's position within the block, and a
    // sixth field is kept as part of the name.
    const Expected expected[] = {
        {"deeper", 5, 'f', " Folder", 0},
        {"odd[///]name.doc", 2, 'a', ".doc", 1},  // a name holding the separator stays whole
        {"clip.mp4", 4, 'A', ".mp4", 12},
        {"Report.PDF", 1, 'a', ".PDF", 23},
        {"notes", 0, 'a', "", 1},  // no extension: after every extension
        {".profile", 3, 'a', "", 1},
    };
    ASSERT_EQ(list.Size(), std::size(expected));
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const ResultRecord& row = list.Rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Name, expected[i].Name);
        EXPECT_EQ(ResultText(row, ResultField::Index), std::to_string(expected[i].Index));
        EXPECT_EQ(row.TypeLetter, expected[i].Type);
        EXPECT_EQ(ResultText(row, ResultField::Extension), expected[i].Extension);
        EXPECT_EQ(ResultText(row, ResultField::Folder), "/data/sub/");
        EXPECT_EQ(ResultText(row, ResultField::Database), "Data");
        EXPECT_EQ(TypeIconIndex(row, IconTable::TreeBrowser), expected[i].Icon);
    }
    // A zero size reads "0 Bytes", while the hidden fields hold the raw numbers.
    EXPECT_EQ(ResultText(list.Rows[4], ResultField::Size), "0 Bytes");
    EXPECT_EQ(ResultText(list.Rows[3], ResultField::SizeHide), "2048");
    EXPECT_EQ(ResultText(list.Rows[3], ResultField::ModifiedHide), "90000");
    EXPECT_EQ(list.Rows[2].Kind(), 2);

    // The first folder's block ends at the first line of folder 1.
    const ResultList top = ReadFolderEntries(m_tmp.Path(), "db", "/data/", "Data");
    // The "f" row "sub" sorts before "top.txt", and reading stops at the first folder-1 line.
    ASSERT_EQ(top.Size(), 2u);
    EXPECT_EQ(top.Rows[0].Name, "sub");
    EXPECT_EQ(top.Rows[1].Name, "top.txt");
}

TEST_F(TreeBrowserTest, FolderEntriesAreFoundPastManyBufferFills) {
    // About 1.5 MB before the block, one line longer than the read buffer, and a last line
    // without its line feed.
    std::string dbt = ";Databases - NOT EDIT - v.2020\n";
    // The 40,000 folder-0 lines come to about 1.5 MB, so folder 1's block starts far past the
    // first buffer fill.
    for (int i = 0; i < 40000; ++i)
        dbt += "0[///]file" + std::to_string(i) + ".dat[///]a[///]" + std::to_string(i) + "[///]7\n";
    dbt += "0[///]" + std::string(700 * 1024, 'n') + "[///]a[///]1[///]2\n";
    dbt += "1[///]first.txt[///]a[///]1[///]2\n";
    dbt += "1[///]last.bin[///]a[///]3[///]4";
    m_tmp.Write("big.prt", "0[///]/big/\n1[///]/big/in/\n");
    m_tmp.Write("big.dbt", dbt);

    const ResultList list = ReadFolderEntries(m_tmp.Path(), "big", "/big/in/", "Big");
    // "last.bin" sorts before "first.txt" because ".bin" comes before ".txt", and the final line's
    // fields parse even without a trailing line feed.
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Rows[0].Name, "last.bin");
    EXPECT_EQ(list.Rows[0].Size, 3);
    EXPECT_EQ(list.Rows[0].Modified, 4);
    EXPECT_EQ(list.Rows[1].Name, "first.txt");

    const ResultList top = ReadFolderEntries(m_tmp.Path(), "big", "/big/", "Big");
    ASSERT_EQ(top.Size(), 40001u);
    // The 700 KiB name has no extension, so it sorts last; this shows the overlong line was read
    // whole.
    EXPECT_EQ(top.Rows.back().Name.size(), 700u * 1024u);  // no extension: sorted last
}

// A run killed between its renames leaves the new folder file waiting under its temporary
// name beside the new entry file: the browser shows that pair, not the old folder file.
TEST_F(TreeBrowserTest, TheFolderFileWaitingForTheEntryFileIsTheOneShown) {
    WriteIndex("db", {"/new/", "/new/sub/"}, {"1[///]fresh.txt[///]a[///]1[///]1"});
    struct stat st {};
    ASSERT_EQ(::stat((m_tmp.Path() + "db.dbt").c_str(), &st), 0);
    // The waiting name is derived from the database name and the entry file's stat, which ties the
    // waiting folder file to this particular entry file.
    std::filesystem::rename(m_tmp.Path() + "db.prt", m_tmp.Path() + WaitingFolderFileName("db", st));
    m_tmp.Write("db.prt", "0[///]/old/\n");  // the folder file of the previous run

    // The tree comes from the waiting folder file, not from the "/old/" db.prt written just
    // before.
    EXPECT_EQ(Dump(LoadDatabaseTree(m_tmp.Path(), "db")), "/new/@0\n  sub@1\n");
    const ResultList list = ReadFolderEntries(m_tmp.Path(), "db", "/new/sub/", "Data");
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Rows[0].Name, "fresh.txt");
}

TEST_F(TreeBrowserTest, FolderEntriesOfUnknownFoldersAndMissingFilesAreEmpty) {
    WriteIndex("db", {"/data/"}, {"0[///]a.txt[///]a[///]1[///]2"});
    // Folder paths must match exactly, including the trailing slash and letter case; an unknown
    // database and a missing entry file also give empty lists instead of errors.
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "db", "/data", "D").Rows.empty()) << "paths compare byte for byte";
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "db", "/DATA/", "D").Rows.empty());
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "nodb", "/data/", "D").Rows.empty());
    std::filesystem::remove(m_tmp.Path() + "db.dbt");
    EXPECT_TRUE(ReadFolderEntries(m_tmp.Path(), "db", "/data/", "D").Rows.empty());
}

TEST_F(TreeBrowserTest, ADamagedLineInTheBlockNamesFileAndLine) {
    struct Case {
        const char* Line;
        const char* Fault;
    };
    const Case cases[] = {
        {"0[///]a.txt[///]a[///]12x[///]2", "size \"12x\""},      {"0[///]a.txt[///]a[///]1[///]", "time \"\""},
        {"0[///]a.txt[///]ab[///]1[///]2", "type letter \"ab\""}, {"0[///]a.txt", "missing fields"},
        {"zero[///]a.txt[///]a[///]1[///]2", "no folder number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // WriteIndex rewrites both files on each pass, so every case starts from a fresh pair.
        WriteIndex("db", {"/data/"}, {"0[///]ok.txt[///]a[///]1[///]2", c.Line});
        try {
            ReadFolderEntries(m_tmp.Path(), "db", "/data/", "D");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(m_tmp.Path() + "db.dbt, line 3"), std::string::npos) << message;
            EXPECT_NE(message.find(c.Fault), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace marl
