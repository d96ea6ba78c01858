/*
 * Tests the catalogue file that WriteDataBases writes and ReadDataBases reads. They check the
 * exact byte layout, the round trip of stored fields, the display texts the reader derives, how
 * search marks carry over between writes, and the errors raised for malformed or unwritable files.
 * Each test runs in its own temporary folder with the language and locale reset, so numbers and
 * dates come out in the default English forms. Row builds in-memory entries for the writer.
 * WriteCatalogue and Block build files by hand, so the reader can be fed values the writer would
 * never produce.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
protected:
    // Resetting language and locale before each test keeps expected texts such as "1,234,567" and
    // "05/04/2023" independent of earlier tests. mkdtemp replaces the XXXXXX with a unique name.
    // m_db gets a trailing slash because file names are appended to it directly.
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        char tmpl[] = "/tmp/marl-catalogue-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_db = m_root.string() + "/";
    }
    // ResetLang runs again here because ScheduledFlagFollowsTextThenCode replaces a UI text, and
    // that change must not leak into later tests.
    void TearDown() override {
        fs::remove_all(m_root);
        ResetLang();
    }
    // This is plain concatenation, so m_db must already end in a slash.
    std::string CataloguePath() const { return m_db + kCatalogueFileName; }

    // A catalogue file with the given blocks; each block lists the 15 values after the keys.
    void WriteCatalogue(const std::string& count, const std::vector<std::vector<std::string>>& blocks) {
        // The keys are padded to the fixed width the writer uses, as checked byte for byte in
        // WrittenFileHasTheFixedLayout. Each value follows its colon with no space.
        static const char* keys[15] = {
            "         Active:", "   NameDatabase:", "        Include:", "        Exclude:", "     TotalItems:",
            "   SizeDatabase:", "      TimeIndex:", "     LastUpdate:", "    ScheduledDB:", "          Every:",
            "      TimeEvery:", "      StartDate:", "      StartTime:", "       RealName:", "             ID:"};
        std::string text = std::string(kFileHeader) + "\nNumberDatabases:" + count + "\n\n";
        for (const auto& b : blocks) {
            for (size_t i = 0; i < 15; ++i) text += keys[i] + b.at(i) + "\n";
            text += "\n";
        }
        WriteFileAtomic(CataloguePath(), text);
    }

    fs::path m_root;
    std::string m_db;
};

// Raw values of a block: Active, title, Include, Exclude, TotalItems, SizeDatabase, TimeIndex,
// LastUpdate, ScheduledDB, Every, TimeEvery, StartDate, StartTime, RealName, ID.
std::vector<std::string> Block(std::string active, std::string name, std::string items, std::string size,
                               std::string lastUpdate, std::string realName, std::string scheduled = "False") {
    // Include holds two paths, each ended by the "[///]" separator. TimeIndex, the schedule values
    // and ID are fixed because no test reads them back from hand-made files.
    return {active,
            name,
            "/home/u/[///]/srv/[///]",
            "/home/u/tmp/[///]",
            items,
            size,
            "01m 02s ",
            lastUpdate,
            scheduled,
            "2",
            "1",
            "1680000000",
            "1680043200",
            realName,
            "<1234-ABCD><1234-ABCD>"};
}

// Every stored field gets a value so the writer has a full block to emit. RefreshDisplayFields
// then derives the display texts, such as ScheduledText from TypeSheduled "0", so the entry
// matches what the reader would build.
DatabaseEntry Row(const std::string& name, const std::string& realName, const std::string& items, bool active) {
    DatabaseEntry r;
    r.NameDatabase = name;
    r.RealName = realName;
    r.TotalItems = items;
    r.SizeDatabase = "2048";
    r.TimeIndex = "-";
    r.LastUpdate = "1680000000";
    r.Include = "/data/[///]";
    r.Every = "1";
    r.TimeEvery = "2";
    r.StartDate = "1679961600";
    r.StartTime = "1680000000";
    r.TypeSheduled = "0";
    r.Active = active;
    RefreshDisplayFields(r);
    return r;
}

TEST_F(CatalogueTest, WrittenFileHasTheFixedLayout) {
    DatabaseEntry r = Row("Home", "abcdefghijklm", "15", true);
    // The code is changed and the display fields refreshed again, so ScheduledText agrees with it.
    // The writer decides ScheduledDB from that text before the code, as
    // ScheduledFlagFollowsTextThenCode shows.
    r.TypeSheduled = "1";
    RefreshDisplayFields(r);
    r.ID = "<disk>";
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, {r}, search);
    EXPECT_EQ(ReadFileBytes(CataloguePath()),
              ";Databases - NOT EDIT - v.2020\n"
              "NumberDatabases:1\n"
              "\n"
              "         Active:True\n"
              "   NameDatabase:Home\n"
              "        Include:/data/[///]\n"
              "        Exclude:\n"
              "     TotalItems:15\n"
              "   SizeDatabase:2048\n"
              "      TimeIndex:-\n"
              "     LastUpdate:1680000000\n"
              "    ScheduledDB:True\n"
              "          Every:1\n"
              "      TimeEvery:2\n"
              "      StartDate:1679961600\n"
              "      StartTime:1680000000\n"
              "       RealName:abcdefghijklm\n"
              "             ID:<disk>\n"
              "\n");
    // Only the catalogue is left behind: the atomic write removed its temporary file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_root)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kCatalogueFileName});
}

// Writes three rows and reads them back into lists that already hold stale entries. The reader
// must replace them: afterwards both sizes follow the file alone.
TEST_F(CatalogueTest, RoundTripKeepsStoredFieldsTrimmed) {
    std::vector<DatabaseEntry> rows = {Row("  Padded title ", "bbbbbbbbbbbbb", "0", false),
                                       Row("Second", "aaaaaaaaaaaaa", "1234567", true),
                                       Row("Third", "ccccccccccccc", "3", false)};
    rows[0].Exclude = "/x/[///]";
    rows[0].TimeIndex = "0s";
    rows[1].TypeSheduled = "1";
    rows[1].ID = " <id> ";
    for (auto& r : rows) RefreshDisplayFields(r);
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);

    std::vector<DatabaseEntry> read = {Row("stale", "zzzzzzzzzzzzz", "9", true)};
    std::vector<SearchDbRow> readSearch = {SearchDbRow{}};
    ReadDataBases(m_db, read, readSearch);
    ASSERT_EQ(read.size(), rows.size());
    // These are indices passed to DatabaseEntry::Field for values kept in the file. Each must come
    // back equal to the trimmed written value, so "  Padded title " returns as "Padded title".
    static constexpr int kStored[] = {2, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23};
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int k : kStored) EXPECT_EQ(read[i].Field(k), Trim(rows[i].Field(k))) << "row " << i << " field " << k;
        EXPECT_EQ(read[i].Active, rows[i].Active) << "row " << i;
        // Number is the 1-based position of the block in the file, not a stored value.
        EXPECT_EQ(read[i].Number, std::to_string(i + 1));
        // Row's Include "/data/[///]" is shown with the separator replaced by ";".
        EXPECT_EQ(read[i].IncludeText, "/data/;");
    }
    EXPECT_EQ(read[0].NameDatabase, "Padded title");
    EXPECT_EQ(read[0].ExcludeText, "/x/;");
    // An active row reads back as Status "Queued" with TypeStatus "01". The inactive row 0 gets
    // empty texts for both, as checked below.
    EXPECT_EQ(read[1].Status, "Queued");
    EXPECT_EQ(read[1].TypeStatus, "01");
    EXPECT_EQ(read[1].ItemsText, "1,234,567");
    EXPECT_EQ(read[1].ScheduledText, "Yes");
    EXPECT_EQ(read[0].ScheduledText, "No");
    EXPECT_EQ(read[0].Status, "");
    EXPECT_EQ(read[0].TypeStatus, "");

    // The reader lists indexed databases only, unchecked until the saved marks are applied.
    ASSERT_EQ(readSearch.size(), 2u);
    // Row 0 has 0 items, so the search list holds only Second and Third, in file order.
    EXPECT_EQ(readSearch[0].NameRealHide, "aaaaaaaaaaaaa");
    EXPECT_EQ(readSearch[0].Name, "Second");
    EXPECT_EQ(readSearch[0].Item, "1,234,567");
    // ItemRealHide keeps the raw count, while Item carries the grouped display text.
    EXPECT_EQ(readSearch[0].ItemRealHide, "1234567");
    EXPECT_FALSE(readSearch[0].Checked);
    EXPECT_EQ(readSearch[1].NameRealHide, "ccccccccccccc");
}

TEST_F(CatalogueTest, ReaderDerivesDisplayTexts) {
    // Each case pairs raw file values with the expected results. Only the exact "True" makes a row
    // active, and "true" or "" do not. Scheduled values other than "True" and "False" leave both
    // ScheduledText and TypeSheduled empty. A LastUpdate of 0 or below gives no date text, and a
    // midnight time prints the date alone. Sizes 0 and -3 print as the bare number. "+7" items
    // read as 7.
    const struct {
        const char* Active;
        const char* Items;
        const char* Size;
        const char* LastUpdate;
        const char* Scheduled;
        bool Checked;
        const char* ItemsText;
        const char* SizeText;
        const char* LastUpdateText;
        const char* ScheduledText;
        const char* TypeSheduled;
    } cases[] = {
        {"True", "0", "0", "0", "True", true, "0", "0", "", "Yes", "1"},
        {"False", "1000", "1536", "1680696189", "False", false, "1,000", "1.5 KB", "05/04/2023 12:03:09", "No", "0"},
        {"true", "5", "-3", "-60", "yes", false, "5", "-3", "", "", ""},
        {"", "+7", "1025", "1680652800", "", false, "7", "1 KB", "05/04/2023", "", ""},
    };
    std::vector<std::vector<std::string>> blocks;
    for (const auto& c : cases) blocks.push_back(Block(c.Active, "T", c.Items, c.Size, c.LastUpdate, "r", c.Scheduled));
    WriteCatalogue(std::to_string(blocks.size()), blocks);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    ReadDataBases(m_db, rows, search);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(rows[i].Active, c.Checked) << "case " << i;
        // Status follows the active flag alone: "Queued" when it is checked, empty otherwise.
        EXPECT_EQ(rows[i].Status, c.Checked ? "Queued" : "") << "case " << i;
        EXPECT_EQ(rows[i].ItemsText, c.ItemsText) << "case " << i;
        EXPECT_EQ(rows[i].SizeText, c.SizeText) << "case " << i;
        EXPECT_EQ(rows[i].LastUpdateText, c.LastUpdateText) << "case " << i;
        EXPECT_EQ(rows[i].ScheduledText, c.ScheduledText) << "case " << i;
        EXPECT_EQ(rows[i].TypeSheduled, c.TypeSheduled) << "case " << i;
    }
    EXPECT_EQ(search.size(), 3u);  // TotalItems 1000, 5 and +7 are above 0
}

TEST_F(CatalogueTest, WriterKeepsSearchMarksByRealNameAndChecksNewRows) {
    std::vector<DatabaseEntry> rows = {Row("A", "aaaaaaaaaaaaa", "5", false), Row("B", "bbbbbbbbbbbbb", "6", false),
                                       Row("C", "ccccccccccccc", "0", false)};
    std::vector<SearchDbRow> search;
    // The writer rebuilds the search list from rows with more than 0 items, so C is left out.
    // Entries new to the list start checked.
    WriteDataBases(m_db, rows, search);
    ASSERT_EQ(search.size(), 2u);
    EXPECT_TRUE(search[0].Checked);
    search[0].Checked = false;  // the user unticks A

    // C finishes its first run; the list is saved in another order.
    rows[2].TotalItems = "9";
    RefreshDisplayFields(rows[2]);
    // After the swap, B comes first. Marks are matched by RealName, not position, so A's cleared
    // mark follows it to index 1.
    std::swap(rows[0], rows[1]);
    WriteDataBases(m_db, rows, search);
    ASSERT_EQ(search.size(), 3u);
    EXPECT_EQ(search[0].NameRealHide, "bbbbbbbbbbbbb");
    EXPECT_TRUE(search[0].Checked);
    EXPECT_EQ(search[1].NameRealHide, "aaaaaaaaaaaaa");
    EXPECT_FALSE(search[1].Checked);
    EXPECT_EQ(search[2].NameRealHide, "ccccccccccccc");
    // C now has 9 items, so it joins the list and starts checked like any new entry.
    EXPECT_TRUE(search[2].Checked);
    EXPECT_EQ(search[2].Item, "9");

    std::vector<DatabaseEntry> read;
    std::vector<SearchDbRow> readSearch;
    ReadDataBases(m_db, read, readSearch);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].NameDatabase, "B");
    // Number is recomputed from the new file order, so B, now first, is "1".
    EXPECT_EQ(read[0].Number, "1");
}

// The cases show the order of decision. A recognised Yes/No text decides the flag, overriding the
// code. Texts the language does not know, such as "Oui" and "Non", fall back to the code ("1"
// gives True, "0" gives False). With both empty, the flag is False.
TEST_F(CatalogueTest, ScheduledFlagFollowsTextThenCode) {
    const struct {
        const char* ScheduledText;
        const char* TypeSheduled;
        const char* Stored;
    } cases[] = {
        {"Yes", "0", "True"}, {"No", "1", "False"}, {"Oui", "1", "True"}, {"Non", "0", "False"}, {"", "", "False"},
    };
    for (const auto& c : cases) {
        DatabaseEntry r = Row("S", "sssssssssssss", "0", false);
        r.ScheduledText = c.ScheduledText;
        r.TypeSheduled = c.TypeSheduled;
        std::vector<SearchDbRow> search;
        WriteDataBases(m_db, {r}, search);
        // Index 11 is the ScheduledDB line. Header, count and blank take indices 0 to 2, and
        // ScheduledDB is the ninth key, so 3 + 8 = 11.
        EXPECT_EQ(ReadFileLines(CataloguePath()).at(11), std::string("    ScheduledDB:") + c.Stored)
            << "text '" << c.ScheduledText << "' code '" << c.TypeSheduled << "'";
    }
    // Texts follow the language in force when the file is read.
    ASSERT_TRUE(SetText("vCap4120", "Ja"));
    std::vector<DatabaseEntry> read;
    std::vector<SearchDbRow> search;
    WriteCatalogue("1", {Block("False", "T", "0", "0", "0", "r", "True")});
    ReadDataBases(m_db, read, search);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].ScheduledText, "Ja");
}

TEST_F(CatalogueTest, MalformedCatalogueNamesLineAndKeepsEarlierRows) {
    const auto good = Block("True", "Good", "4", "100", "1680000000", "ggggggggggggg");
    const struct {
        const char* Title;
        std::string Count;
        std::vector<std::vector<std::string>> Blocks;
        const char* Line;
        size_t RowsKept;
    } cases[] = {
        {"count not a number", "two", {good}, "line 2:", 0},
        {"count empty", "", {good}, "line 2:", 0},
        {"TotalItems", "2", {good, Block("True", "B", "12a", "1", "1", "b")}, "line 24:", 1},
        {"SizeDatabase", "1", {Block("True", "B", "1", "", "1", "b")}, "line 9:", 0},
        {"LastUpdate", "2", {good, Block("True", "B", "1", "1", "1.5", "b")}, "line 27:", 1},
        {"fewer blocks than announced", "3", {good, good}, "line 36:", 2},
    };
    for (const auto& c : cases) {
        WriteCatalogue(c.Count, c.Blocks);
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        try {
            ReadDataBases(m_db, rows, search);
            ADD_FAILURE() << c.Title << ": no error";
        } catch (const Error& e) {
            const std::string msg = e.what();
            // The message must name both the catalogue path and the offending line.
            EXPECT_NE(msg.find(CataloguePath()), std::string::npos) << c.Title << ": " << msg;
            EXPECT_NE(msg.find(c.Line), std::string::npos) << c.Title << ": " << msg;
        }
        EXPECT_EQ(rows.size(), c.RowsKept) << c.Title;
        EXPECT_EQ(search.size(), c.RowsKept) << c.Title;
        // Only copies of the good block may survive a failed read.
        for (const auto& r : rows) EXPECT_EQ(r.NameDatabase, "Good") << c.Title;
    }

    // A last block cut short is an error too, even though its final empty line is never read.
    WriteFileAtomic(CataloguePath(), std::string(kFileHeader) + "\nNumberDatabases:1\n\n         Active:True\n");
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    EXPECT_THROW(ReadDataBases(m_db, rows, search), Error);
    EXPECT_TRUE(rows.empty());
}

TEST_F(CatalogueTest, MissingFileGivesEmptyListsAndWriterCreatesFolder) {
    std::vector<DatabaseEntry> rows = {Row("x", "x", "1", true)};
    std::vector<SearchDbRow> search = {SearchDbRow{}};
    // A missing file is not an error. Both lists are emptied, dropping the entries they held
    // before the call.
    ReadDataBases(m_db, rows, search);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(search.empty());

    const std::string sub = m_db + "Databases/";
    // The Databases/ subfolder does not exist yet, and the writer creates it.
    WriteDataBases(sub, {Row("N", "nnnnnnnnnnnnn", "0", false)}, search);
    EXPECT_TRUE(FileExists(sub + kCatalogueFileName));
    // Only one missing level is created.
    EXPECT_THROW(WriteDataBases(m_db + "a/b/", {}, search), Error);
    // The failed write must not leave a partly created folder behind.
    EXPECT_FALSE(FileExists(m_db + "a"));
}

TEST_F(CatalogueTest, ValueWithLineBreakIsRefusedAndOldFileKept) {
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, {Row("Old", "ooooooooooooo", "3", true)}, search);
    const std::string before = ReadFileBytes(CataloguePath());

    DatabaseEntry bad = Row("New", "nnnnnnnnnnnnn", "5", true);
    // A line break inside a value would split it across lines of the line-based layout, so the
    // writer refuses it. The error message names the field, "Include".
    bad.Include = "/data/new\nline/[///]";
    try {
        WriteDataBases(m_db, {Row("Old", "ooooooooooooo", "3", true), bad}, search);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Include"), std::string::npos) << e.what();
    }
    // The file keeps its earlier bytes exactly. The search list still holds only the one entry
    // from the first write, so a refused write leaves it unchanged too.
    EXPECT_EQ(ReadFileBytes(CataloguePath()), before);
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(search[0].NameRealHide, "ooooooooooooo");
}

}  // namespace
}  // namespace marl
