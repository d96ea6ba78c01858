/*
 * Checks that imports of crafted archives never write outside the scratch and databases folders.
 * Catalogue builds v2020 catalogue text, and HostileArchiveTest starts each test with one database
 * already listed and on disk. The tests then cover entries whose names lead elsewhere, archives
 * that must fail with nothing added, an archive without a catalogue, and files that are no
 * database's index files. Failed imports are checked against the catalogue bytes saved in SetUp
 * and a listing of the databases folder taken before the call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/Error.h"
#include "dbadmin/ImportArchive.h"

namespace marl::test {
namespace {

// A v2020 catalogue text with the given count line value and blocks (title, RealName).
std::string Catalogue(const std::string& count, const std::vector<std::pair<std::string, std::string>>& blocks,
                      const std::string& totalItems = "1") {
    // The count line comes from the caller unchecked, so cases can announce more blocks than
    // follow or give a count that is not a number.
    std::string text = std::string(kFileHeader) + "\nNumberDatabases:" + count + "\n\n";
    for (const auto& [title, realName] : blocks) {
        // Include lists folders joined by [///]; every block has the same fixed fields and ends
        // with a blank line.
        text += "         Active:True\n   NameDatabase:" + title + "\n        Include:/data/[///]\n        Exclude:\n";
        text += "     TotalItems:" + totalItems + "\n   SizeDatabase:10\n      TimeIndex:1s\n     LastUpdate:1\n";
        text += "    ScheduledDB:False\n          Every:1\n      TimeEvery:0\n      StartDate:0\n      StartTime:0\n";
        text += "       RealName:" + realName + "\n             ID:<x>\n\n";
    }
    return text;
}

// m_rows and m_search are the lists the import appends to; m_catalogueBefore holds the catalogue
// bytes for later comparison.
class HostileArchiveTest : public ProgramFolderTest {
protected:
    // One database already in the list and on disk.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        m_rows = {MakeRow("mine", "mmmmmmmmmmmmm", "1")};
        WriteIndexFiles(m_db, "mmmmmmmmmmmmm", SamplePrt("mine"), SampleDbt("mine"));
        WriteDataBases(m_db, m_rows, m_search);
        m_catalogueBefore = ReadFileBytes(m_db + kCatalogueFileName);
    }
    std::vector<DatabaseEntry> m_rows;
    std::vector<SearchDbRow> m_search;
    std::string m_catalogueBefore;
};

// Entries that name places outside the scratch folder are skipped and logged, in the outer
// archive and in a nested one; the rest of the import goes on.
TEST_F(HostileArchiveTest, EntriesLeadingOutsideAreNeverWritten) {
    // The process id keeps absolute names in /tmp apart across concurrent runs, so a leftover file
    // cannot decide the exists checks.
    const std::string tag = std::to_string(::getpid());
    const std::string absOuter = "/tmp/marl-hostile-outer-" + tag + ".prt";
    const std::string absNested = "/tmp/marl-hostile-nested-" + tag + ".prt";
    const std::string nested = m_root + "nested.zip";
    // The nested archive escapes by "..", by an absolute path and by ".." after a folder, and it
    // also holds the one valid prt file.
    MakeZip(nested, {{"../nested-up.prt", "x"}, {absNested, "x"}, {"a/../../nested-deep.prt", "x"},
                     {"kkkkkkkkkkkkk.prt", SamplePrt("kept")}});
    const std::string archive = m_root + "hostile.exp";
    MakeZip(archive, {{"Databases.ini", Catalogue("1", {{"kept", "kkkkkkkkkkkkk"}})},
                      {"../x.prt", "x"},
                      {absOuter, "x"},
                      {"a/../../x.dbt", "x"},
                      {"sub/inner.dbt", "x"},
                      {"kkkkkkkkkkkkk.dbt", SampleDbt("kept")},
                      {"kkkkkkkkkkkkk.dbp", ReadFileBytes(nested)}});
    // Removed so the tree listing below shows only the outer archive and the program folder.
    fs::remove(nested);
    std::vector<std::string> log;
    ArchiveCallbacks cb;
    cb.Log = [&](const std::string& l) { log.push_back(l); };
    ImportResult result = ImportDatabases(archive, m_db, m_tmp, m_rows, m_search, cb);

    // Outer entries come first in archive order, then the nested ones. sub/inner.dbt is skipped
    // even though it stays inside, since entries with a folder part are refused.
    EXPECT_EQ(result.SkippedEntries,
              (std::vector<std::string>{"../x.prt", absOuter, "a/../../x.dbt", "sub/inner.dbt", "../nested-up.prt",
                                        absNested, "a/../../nested-deep.prt"}));
    int skippedLines = 0;
    // Adds the bool as 0 or 1.
    for (const std::string& l : log) skippedLines += l.find("Skipped archive entry") != std::string::npos;
    // One log line for each skipped entry.
    EXPECT_EQ(skippedLines, 7);
    EXPECT_FALSE(fs::exists(absOuter));
    EXPECT_FALSE(fs::exists(absNested));
    // Nothing beside the program folder, and in it only the databases folder.
    EXPECT_EQ(TreeOf(m_root), (std::vector<std::string>{"hostile.exp", "prog", "prog/databases",
                                                       "prog/databases/Databases.ini",
                                                       "prog/databases/kkkkkkkkkkkkk.dbt",
                                                       "prog/databases/kkkkkkkkkkkkk.prt",
                                                       "prog/databases/mmmmmmmmmmmmm.dbt",
                                                       "prog/databases/mmmmmmmmmmmmm.prt"}));
    // The fixture's row plus the imported "kept" database; the nested .dbp archive itself is not
    // placed.
    ASSERT_EQ(m_rows.size(), 2u);
    // The outer archive has no prt for kept, so this file must come from the nested one.
    EXPECT_EQ(ReadFileBytes(m_db + "kkkkkkkkkkkkk.prt"), SamplePrt("kept")) << "taken from the nested archive";
}

// Each of these stops the import with an error: no row added, the catalogue and the databases
// folder untouched, the scratch folder gone.
TEST_F(HostileArchiveTest, BadArchivesAddNoRow) {
    // Describes one bad archive: its entries or raw bytes, the limits passed to the import, and a
    // piece of the expected error text.
    struct Case {
        const char* name;
        Entries entries;  // empty: the file below is written as it is
        std::string rawFile;
        ExtractLimits limits;
        const char* expectedInMessage;
    };
    // A valid 13-character RealName, used by the cases whose fault lies elsewhere.
    const std::string good = "ggggggggggggg";
    const Entries index = {{good + ".prt", SamplePrt("g")}, {good + ".dbt", SampleDbt("g")}};
    // Appends valid index files to a case's entries, so each case fails only for its own reason.
    auto with = [&](Entries e) {
        e.insert(e.end(), index.begin(), index.end());
        return e;
    };
    // Each valid case archive has three entries (catalogue, prt, dbt), one more than allowed here.
    ExtractLimits fewEntries;
    fewEntries.MaxEntries = 2;
    ExtractLimits fewBytes;
    // The 5000 zero bytes of big.dbt exceed this cap of 4000.
    fewBytes.MaxTotalBytes = 4000;
    const Case cases[] = {
        {"RealName leading out", with({{"Databases.ini", Catalogue("2", {{"a", good}, {"evil", "../../evil"}})}}), "",
         {}, "../../evil"},
        {"RealName with a folder", with({{"Databases.ini", Catalogue("1", {{"a", "sub/name"}})}}), "", {}, "sub/name"},
        {"empty RealName", with({{"Databases.ini", Catalogue("1", {{"a", ""}})}}), "", {}, "RealName"},
        {"count not a number", with({{"Databases.ini", Catalogue("two", {{"a", good}})}}), "", {}, "\"two\""},
        {"fewer blocks than announced", with({{"Databases.ini", Catalogue("2", {{"a", good}})}}), "", {},
         "announces 2"},
        {"truncated block", with({{"Databases.ini", Catalogue("1", {{"a", good}}).substr(0, 200)}}), "", {},
         "announces 1"},
        {"value not a number", with({{"Databases.ini", Catalogue("1", {{"a", good}}, "12x")}}), "", {}, "\"12x\""},
        {"not an archive", {}, "this is not a zip file at all", {}, "Cannot open the archive"},
        {"too many entries", with({{"Databases.ini", Catalogue("1", {{"a", good}})}}), "", fewEntries, "entries"},
        {"unpacks too large", with({{"Databases.ini", Catalogue("1", {{"a", good}})}, {"big.dbt", std::string(5000, 0)}}),
         "", fewBytes, "4000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = m_root + "bad.exp";
        // An empty entry list selects the raw file, which is how a non-zip file is written.
        if (c.entries.empty()) {
            WriteFileAtomic(archive, c.rawFile);
        } else {
            MakeZip(archive, c.entries);
        }
        // Taken per case, because each failed case must leave the folder as it found it.
        std::vector<std::string> dbBefore = TreeOf(m_db);
        try {
            ImportDatabases(archive, m_db, m_tmp, m_rows, m_search, {}, c.limits);
            ADD_FAILURE() << "expected an error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectedInMessage), std::string::npos) << e.what();
        }
        EXPECT_EQ(m_rows.size(), 1u);
        EXPECT_EQ(ReadFileBytes(m_db + kCatalogueFileName), m_catalogueBefore);
        EXPECT_EQ(TreeOf(m_db), dbBefore);
        // The scratch folder is removed even when the import throws.
        EXPECT_FALSE(fs::exists(m_tmp));
        // "../../evil" from prog/databases/ leads to the test root, so evil.prt there would mean a
        // RealName escaped.
        EXPECT_FALSE(fs::exists(m_root + "evil.prt"));
    }
    // A missing archive also throws and adds no row.
    EXPECT_THROW(ImportDatabases(m_root + "missing.exp", m_db, m_tmp, m_rows, m_search, {}), Error);
    EXPECT_EQ(m_rows.size(), 1u);
}

// No catalogue in the archive: nothing added, files discarded, the catalogue rewritten unchanged.
TEST_F(HostileArchiveTest, ArchiveWithoutCatalogueAddsNothing) {
    const std::string archive = m_root + "nocat.exp";
    MakeZip(archive, {{"kkkkkkkkkkkkk.prt", "x"}, {"notes.txt", "x"}});
    std::vector<std::string> log;
    ArchiveCallbacks cb;
    cb.Log = [&](const std::string& l) { log.push_back(l); };
    ImportResult result = ImportDatabases(archive, m_db, m_tmp, m_rows, m_search, cb);
    // No catalogue means no format is detected and no database is added.
    EXPECT_EQ(result.Format, ArchiveFormat::None);
    EXPECT_EQ(m_rows.size(), 1u);
    // Each unpacked file that belongs to no database in the archive gets its own "Not imported"
    // line before the closing lines.
    EXPECT_EQ(log, (std::vector<std::string>{"Begin Decompress ...", "End Decompress ...", "Update Databases ...",
                                             "Not imported: \"kkkkkkkkkkkkk.prt\" belongs to no database of the archive",
                                             "Not imported: \"notes.txt\" belongs to no database of the archive", "",
                                             "Successful!", ""}));
    EXPECT_FALSE(fs::exists(m_db + "kkkkkkkkkkkkk.prt"));
    // The catalogue is rewritten byte for byte as before.
    EXPECT_EQ(ReadFileBytes(m_db + kCatalogueFileName), m_catalogueBefore);
    EXPECT_FALSE(fs::exists(m_tmp));
}

// Only index files reach the databases folder, which may be any folder the user chose.
TEST_F(HostileArchiveTest, OnlyIndexFilesArePlaced) {
    // Only the RealName's index files are placed; .bashrc and semaphore.lock belong to no
    // database.
    const std::string archive = m_root + "extra.exp";
    MakeZip(archive, {{"Databases.ini", Catalogue("1", {{"k", "kkkkkkkkkkkkk"}})},
                      {"kkkkkkkkkkkkk.prt", SamplePrt("k")},
                      {".bashrc", "rm -rf ~"},
                      {"semaphore.lock", "x"}});
    ImportDatabases(archive, m_db, m_tmp, m_rows, m_search, {});
    EXPECT_EQ(m_rows.size(), 2u);
    EXPECT_TRUE(fs::exists(m_db + "kkkkkkkkkkkkk.prt"));
    EXPECT_FALSE(fs::exists(m_db + ".bashrc"));
    EXPECT_FALSE(fs::exists(m_db + "semaphore.lock"));
}

}  // namespace
}  // namespace marl::test
