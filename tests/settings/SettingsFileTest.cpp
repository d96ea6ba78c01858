/*
 * Tests the INI settings file end to end: WriteIni and FormatIni emit every field under a fixed
 * numeric key in a fixed order, and ReadIni parses such text back into IniSettings, line by line.
 * FullSettings and kFullSettingsFile hold the same data as an object and as exact file text, so
 * one round trip pins both the bytes and the parse. Further tests cover the reader's line rules,
 * the raw line list from ReadIniLines, missing or unreadable files, and refused values containing
 * line breaks. The last tests cover the database-folder fallback and tick-letter strings that
 * carry row check states.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "core/Error.h"
#include "core/Text.h"
#include "settings/SettingsFile.h"

namespace marl {
namespace {

using testing::TempFolder;

// Every field set, each to a value no other field has.
IniSettings FullSettings() {
    // Each value differs from every other, so a field written under the wrong key breaks the byte
    // comparison against kFullSettingsFile. Top is negative so the sign must survive the round
    // trip.
    IniSettings s;
    s.FontName = "DejaVu Sans";
    s.LanguageName = "Deutsch.txt";
    s.FontSizeText = "11";
    s.WindowState = "wsMaximized";
    s.Width = 1200;
    s.Height = 700;
    s.Top = -20;
    s.Left = 1930;
    for (int i = 0; i < 6; ++i) {
        // Widths rise while positions fall; for i = 2 that gives width 102 under key 00000120 and
        // position 3 under key 00000220.
        s.ResultColumnWidths[static_cast<std::size_t>(i)] = 100 + i;
        s.ResultColumnPositions[static_cast<std::size_t>(i)] = 5 - i;
    }
    for (int i = 0; i < 3; ++i) {
        s.SearchDbColumnWidths[static_cast<std::size_t>(i)] = 300 + i;
        s.SearchDbColumnPositions[static_cast<std::size_t>(i)] = 2 - i;
    }
    for (int i = 0; i < 10; ++i) {
        s.IndexDbColumnWidths[static_cast<std::size_t>(i)] = 500 + i;
        s.IndexDbColumnPositions[static_cast<std::size_t>(i)] = 10 + i;
    }
    s.SearchDbTicks = "tft";
    s.IndexDbTicks = "ff";
    s.TreeSwitch = true;
    s.SplitterWidth = 350;
    s.GridLines = false;
    s.OriginalIcons = true;
    // A blank inside the path and a trailing separator must both be written and read back
    // untouched.
    s.DatabaseFolder = "/home/ann/marl dbs/";
    s.ShowIcons = false;
    s.SearchAsYouType = false;
    return s;
}

// Exact expected text for FullSettings: each group opens with a ';' comment line, and each value
// sits on an eight-digit key followed by ':'. Columns step the key by 10 from a base per group.
// The file has 55 key lines and 22 comment lines, 77 in all, and there is no 00001050 line.
constexpr const char* kFullSettingsFile =
    ";Marlfind INI\n;Font Marl\n00000000:DejaVu Sans\n;Language File\n00000010:Deutsch.txt\n;Size\n00000020:11\n"
    ";Windows State wsNormal - wsMaximized - wsMinimized\n00000030:wsMaximized\n"
    ";Size Form\n00000040:1200\n00000050:700\n;Location Form\n00000060:-20\n00000070:1930\n"
    ";Size Columns Results\n00000100:100\n00000110:101\n00000120:102\n00000130:103\n00000140:104\n00000150:105\n"
    ";Position Columns Results\n00000200:5\n00000210:4\n00000220:3\n00000230:2\n00000240:1\n00000250:0\n"
    ";Size Columns Select DB\n00000300:300\n00000310:301\n00000320:302\n"
    ";Position Columns Select DB\n00000400:2\n00000410:1\n00000420:0\n"
    ";Size Columns Index DB\n00000500:500\n00000510:501\n00000520:502\n00000530:503\n00000540:504\n"
    "00000550:505\n00000560:506\n00000570:507\n00000580:508\n00000590:509\n"
    ";Position Columns Index DB\n00000600:10\n00000610:11\n00000620:12\n00000630:13\n00000640:14\n"
    "00000650:15\n00000660:16\n00000670:17\n00000680:18\n00000690:19\n"
    ";Check DbSearch\n00000700:tft\n;Check DbIndex\n00000800:ff\n;Check TreeDB\n00001000:t\n"
    ";Spliter Position\n00001010:350\n;Check GridLines\n00001020:f\n;Original Icon\n00001030:t\n"
    ";DB Path\n00001040:/home/ann/marl dbs/\n;Show Icons\n00001060:f\n"
    ";Search As You Type\n00001170:f\n";

// Each test gets its own TempFolder, so files never carry over between tests.
class SettingsFileTest : public ::testing::Test {
protected:
    TempFolder m_dir;
    std::string IniPath() const { return m_dir.Path() + "marl.ini"; }
    // Writes the given text as marl.ini and parses it with ReadIni, which reads it from the path
    // that Write returns.
    IniSettings ReadText(std::string_view content) { return ReadIni(m_dir.Write("marl.ini", content)); }
};

TEST_F(SettingsFileTest, WritesEveryLineInOrderAndReadsBackTheSameValues) {
    const IniSettings written = FullSettings();
    WriteIni(IniPath(), written);
    // Byte equality also pins the line order, the comment texts and the final line feed.
    EXPECT_EQ(ReadFileBytes(IniPath()), kFullSettingsFile);
    // 55 key lines plus 22 comment lines give 77.
    EXPECT_EQ(ReadFileLines(IniPath()).size(), 77u);
    EXPECT_EQ(ReadIni(IniPath()), written);

    // Rewriting replaces the file whole.
    IniSettings changed = written;
    changed.Width = 900;
    // An empty tick string must come back as an empty string, not as an absent value.
    changed.SearchDbTicks = "";
    WriteIni(IniPath(), changed);
    EXPECT_EQ(ReadIni(IniPath()), changed);
}

// wsFullScreen and an unset state both drop the 00000030 line while keeping its comment line, so
// 77 lines become 76.
TEST_F(SettingsFileTest, FullScreenOrNoStateLeavesTheStateLineOut) {
    IniSettings s = FullSettings();
    s.WindowState = "wsFullScreen";
    const std::string text = FormatIni(s);
    EXPECT_EQ(SplitLines(text).size(), 76u);
    EXPECT_EQ(text.find("00000030"), std::string::npos);
    EXPECT_NE(text.find(";Windows State wsNormal - wsMaximized - wsMinimized\n;Size Form\n"), std::string::npos);
    s.WindowState.reset();
    // An unset state must format to exactly the same text as full screen.
    EXPECT_EQ(FormatIni(s), text);

    // A file that names full screen is honoured on reading.
    EXPECT_EQ(ReadText("00000030:wsFullScreen\n").WindowState, "wsFullScreen");
}

// A default IniSettings with only the font set still gets every key line; unset numbers and
// switches get an empty value after the ':'.
TEST_F(SettingsFileTest, AbsentNumbersAndSwitchesAreWrittenEmptyAndReadBackAbsent) {
    IniSettings s;
    s.FontName = "Sans";
    WriteIni(IniPath(), s);
    const auto lines = ReadFileLines(IniPath());
    EXPECT_EQ(lines.size(), 76u);
    // The 00000030 line is left out, so 00000040 sits at index 9 rather than 10; counting back
    // from the end, 00001060 is at index 73 and 00001170 at index 75.
    EXPECT_EQ(lines[9], "00000040:");
    EXPECT_EQ(lines[73], "00001060:");
    EXPECT_EQ(lines[75], "00001170:");
    const IniSettings back = ReadIni(IniPath());
    EXPECT_EQ(back.FontName, "Sans");
    EXPECT_FALSE(back.Width.has_value());
    EXPECT_FALSE(back.ShowIcons.has_value());
    EXPECT_FALSE(back.SearchAsYouType.has_value());
    EXPECT_FALSE(back.ResultColumnWidths[5].has_value());
    EXPECT_EQ(back.LanguageName, "");  // a text key applies even when empty
}

// Table of parse cases; each one reads a fresh file and compares the result against a default
// IniSettings that its expect function has edited.
TEST_F(SettingsFileTest, ReadingFollowsTheLineRules) {
    struct Case {
        const char* name;
        std::string content;
        void (*expect)(IniSettings&);
    };
    // A do-nothing lambda means the content must leave every field at its default. In
    // "000000500400", the first eight characters 00000050 are the key, the ninth is skipped
    // whatever it is, and "400" becomes Height. A bare "00000000" with no ninth character still
    // sets FontName, to an empty string.
    const Case cases[] = {
        {"later duplicate wins", "00000040:1200\n;x\n00000040:900\n", [](IniSettings& s) { s.Width = 900; }},
        {"blanks around the line", " 00001060:f \n", [](IniSettings& s) { s.ShowIcons = false; }},
        {"ninth character is any character", "00000040=938\n", [](IniSettings& s) { s.Width = 938; }},
        {"ninth character may be a digit", "000000500400\n", [](IniSettings& s) { s.Height = 400; }},
        {"value is stripped", "00001040:\t/data/dbs/ \r\n00000020:  12 \n",
         [](IniSettings& s) {
             // The leading tab and the trailing blank and carriage return are removed; the blank
             // inside "  12 " goes the same way.
             s.DatabaseFolder = "/data/dbs/";
             s.FontSizeText = "12";
         }},
        {"non-integer skips only its line", "00000040:500\n00000040:12x\n00000050:3.5\n00001010:\n00000060:77\n",
         [](IniSettings& s) {
             // "12x", "3.5" and the empty splitter value are each skipped. Width therefore keeps
             // 500 from the first line, Height and SplitterWidth stay absent, and Top = 77 proves
             // reading goes on after the bad lines.
             s.Width = 500;
             s.Top = 77;
         }},
        {"number out of range is skipped", "00000070:99999999999\n", [](IniSettings&) {}},
        {"negative position kept", "00000070:-1280\n", [](IniSettings& s) { s.Left = -1280; }},
        {"font size must be an integer", "00000020:big\n", [](IniSettings&) {}},
        {"unknown window state does nothing", "00000030:wsHidden\n00000030:wsnormal\n", [](IniSettings&) {}},
        {"switch letters are exact", "00001000:T\n00001020:true\n00001030:t\n",
         [](IniSettings& s) { s.OriginalIcons = true; }},
        {"comments, short and unknown keys ignored", ";00000040:5\n0000004:5\n00001050:t\n\n00000045:1\nabcdefgh:x\n",
         [](IniSettings&) {}},
        {"key alone gives an empty text", "00000000\n", [](IniSettings& s) { s.FontName = ""; }},
        {"column keys", "00000150:40\n00000420:0\n00000590:81\n00000600:9\n",
         [](IniSettings& s) {
             // The key gives both array and index: 00000150 is result width 5, 00000420 search-db
             // position 2, 00000590 index-db width 9, and 00000600 index-db position 0.
             s.ResultColumnWidths[5] = 40;
             s.SearchDbColumnPositions[2] = 0;
             s.IndexDbColumnWidths[9] = 81;
             s.IndexDbColumnPositions[0] = 9;
         }},
        {"tick letters kept as written", "00000700: tfxt \n00000800:\n",
         [](IniSettings& s) {
             // Tick strings are only stripped, not checked, so the 'x' stays; the empty value
             // gives an empty string rather than absent.
             s.SearchDbTicks = "tfxt";
             s.IndexDbTicks = "";
         }},
        {"no final line feed", "00001010:400", [](IniSettings& s) { s.SplitterWidth = 400; }},
    };
    for (const auto& c : cases) {
        IniSettings expected;
        c.expect(expected);
        // The case name goes to the failure message, so a failure shows which case broke.
        EXPECT_EQ(ReadText(c.content), expected) << c.name;
    }
}

// ReadIniLines keeps raw key/value pairs in file order, duplicates included. The ';c' comment is
// dropped, and so is "00000040:x", whose value is not an integer; six lines therefore give four
// pairs.
TEST_F(SettingsFileTest, ReadIniLinesKeepsFileOrderAndDuplicates) {
    m_dir.Write("marl.ini", "00000030:wsMaximized\n00000040:1200\n00000040:x\n;c\n00001000:t\n00000040:900\n");
    const std::vector<IniLine> expected = {
        {"00000030", "wsMaximized"}, {"00000040", "1200"}, {"00001000", "t"}, {"00000040", "900"}};
    EXPECT_EQ(ReadIniLines(IniPath()), expected);
}

// A missing file gives defaults and an empty line list rather than an error.
TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndAnUnreadableOneAnError) {
    EXPECT_EQ(ReadIni(IniPath()), IniSettings{});
    EXPECT_TRUE(ReadIniLines(IniPath()).empty());

    // A directory at the file's path makes reading fail, and ReadIni reports that by throwing
    // Error.
    std::filesystem::create_directory(IniPath());
    EXPECT_THROW(ReadIni(IniPath()), Error);
}

// A line break inside a value would put a second key line into the file; the write is refused
// first.
TEST_F(SettingsFileTest, ValueWithLineBreakIsRefusedAndTheOldFileStays) {
    WriteIni(IniPath(), FullSettings());
    IniSettings bad = FullSettings();
    bad.DatabaseFolder = "/tmp/x\n00001040:/etc/";
    try {
        WriteIni(IniPath(), bad);
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The error text names the key of the offending field.
        EXPECT_NE(std::string(e.what()).find("00001040"), std::string::npos) << e.what();
    }
    // The file from the earlier good write is still byte-identical.
    EXPECT_EQ(ReadFileBytes(IniPath()), kFullSettingsFile);
    bad = FullSettings();
    // A lone carriage return is refused too, and FormatIni itself throws, so the check happens
    // while formatting, before any file is touched.
    bad.FontName = "Sans\r";
    EXPECT_THROW(FormatIni(bad), Error);
    // marl.ini must be the only entry left in the folder after the failed writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1) << "temporary file left";
}

// An existing folder is stored as given; a folder that does not exist, or an empty path, is
// replaced by the default.
TEST_F(SettingsFileTest, MissingDatabaseFolderIsStoredAsTheDefault) {
    EXPECT_EQ(DatabaseFolderToStore(m_dir.Path(), "/default/"), m_dir.Path());
    EXPECT_EQ(DatabaseFolderToStore(m_dir.Path() + "gone/", "/default/"), "/default/");
    EXPECT_EQ(DatabaseFolderToStore("", "/default/"), "/default/");
}

// Letter i sets row i: 't' ticks it, 'f' clears it, and any other character leaves it alone, as do
// rows past the end of the string. For example, "tft" on rows false,true,false,true,false gives
// true,false,true,true,false; letters beyond the last row are ignored.
TEST(TickLetters, ApplyByPositionAndLeaveOthersAlone) {
    struct Case {
        const char* letters;
        std::vector<bool> before;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {"tft", {false, true, false, true, false}, {true, false, true, true, false}},
        {"", {true, false}, {true, false}},
        {"x?T", {true, false, false}, {true, false, false}},
        {"fffff", {true, true}, {false, false}},
    };
    for (const auto& c : cases) {
        std::vector<DatabaseEntry> index(c.before.size());
        std::vector<SearchDbRow> search(c.before.size());
        // Both row types start from the same states, so one expectation covers
        // DatabaseEntry.Active and SearchDbRow.Checked.
        for (std::size_t i = 0; i < c.before.size(); ++i) index[i].Active = search[i].Checked = c.before[i];
        ApplyTickLetters(c.letters, index);
        ApplyTickLetters(c.letters, search);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(index[i].Active, c.after[i]) << c.letters << " row " << i;
            EXPECT_EQ(search[i].Checked, c.after[i]) << c.letters << " row " << i;
        }
    }
}

// TickLetters writes 't' or 'f' for each row in order, so its output can be fed back to
// ApplyTickLetters.
TEST(TickLetters, WriteOneLetterPerRow) {
    std::vector<SearchDbRow> rows(3);
    rows[1].Checked = true;
    EXPECT_EQ(TickLetters(rows), "ftf");
    std::vector<DatabaseEntry> entries(2);
    entries[0].Active = true;
    EXPECT_EQ(TickLetters(entries), "tf");
    // No rows give an empty string.
    EXPECT_EQ(TickLetters(std::vector<DatabaseEntry>{}), "");
}

}  // namespace
}  // namespace marl
