/*
 * Checks importing archives in the older v5 format: V5Text writes lines as UTF-16LE with CR LF,
 * and V5Block writes one v5 catalogue block. On import the v5 format is detected, the files are
 * turned into UTF-8 and then into the v2020 layout, and each block's fields become row fields. A
 * malformed entry line stops the import with nothing placed. The last test drives
 * ConvertUtf16FileToUtf8 alone, including characters and line breaks that straddle its read block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/Error.h"
#include "dbadmin/ImportArchive.h"
#include "dbadmin/V5Convert.h"

namespace marl::test {
namespace {

using namespace std::string_literals;

// Lines ended by CR LF, as the older program wrote them, in UTF-16LE with a byte-order mark.
std::string V5Text(const std::vector<std::string>& lines) {
    // Utf16Le converts the whole text, so the byte-order mark comes out in UTF-16 too.
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& l : lines) text += l + "\r\n";
    return Utf16Le(text);
}

// A v5 catalogue block: the scheduled flag sits on line 10, the RealName on line 15, and there is no ID.
std::vector<std::string> V5Block(const std::string& title, const std::string& include, const std::string& scheduled,
                                 const std::string& realName) {
    // Sixteen lines in all: the UnreadLine field is filler, and the final empty line ends the
    // block.
    return {"         Active:True",  "   NameDatabase:" + title, "        Include:" + include,
            "        Exclude:",      "     TotalItems:3",        "   SizeDatabase:1234",
            "      TimeIndex:2s",    "     LastUpdate:1600000000", "     UnreadLine:whatever",
            "    ScheduledDB:" + scheduled, "          Every:5", "      TimeEvery:2",
            "      StartDate:1599000000", "      StartTime:1599000600", "       RealName:" + realName,
            ""};
}

class ImportV5Test : public ProgramFolderTest {};

TEST_F(ImportV5Test, OldFormatArchiveIsConvertedOnTheWayIn) {
    std::vector<std::string> cat = {"Databases v5", "NumberDatabases:2", ""};
    for (const auto& l : V5Block("Music", "C:\\Music;D:\\Photos", "True", "vfiveaaaaaaaa")) cat.push_back(l);
    for (const auto& l : V5Block("Empty", "E:\\", "Maybe", "vfivebbbbbbbb")) cat.push_back(l);
    const std::string archive = m_root + "old.exp";
    // Conversion drops the leading zeros of the folder number and turns each separator into [///].
    // For example, "0000012|sub/f/0/1500000002" becomes "12[///]sub[///]f[///]0[///]1500000002".
    MakeZip(archive, {{"Databases.ini", V5Text(cat)},
                      {"vfiveaaaaaaaa.prt", V5Text({"0000000|C:\\Music\\", "0000001|D:\\Photos\\Caf\xC3\xA9\\"})},
                      {"vfiveaaaaaaaa.dbt", V5Text({"v5 entry header", "0000000|song.mp3/a/4000/1500000000",
                                                    "0000001|\xF0\x9F\x98\x80.png/a/7/1500000001",
                                                    "0000012|sub/f/0/1500000002"})}});

    // The existing row keeps first place, and imported rows follow it.
    std::vector<DatabaseEntry> rows = {MakeRow("mine", "mmmmmmmmmmmmm", "0")};
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    std::vector<std::string> log;
    std::vector<int> progress;
    ArchiveCallbacks cb;
    cb.Log = [&](const std::string& l) { log.push_back(l); };
    cb.Progress = [&](int p) { progress.push_back(p); };
    ImportResult result = ImportDatabases(archive, m_db, m_tmp, rows, search, cb);

    EXPECT_EQ(result.Format, ArchiveFormat::V5);
    // One step per conversion stage, then 0 to reset the progress.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Begin Decompress ...", "End Decompress ...", "Read Databases ...",
                       "Convert Databases PRT to UTF-8 ...", "Databases PRT: 0",
                       "Convert Databases DBT to UTF-8 ... (Wait)", "Databases DBT: 0",
                       "Convert Databases PRT v5 to v2020 ...", "Databases PRT: 0",
                       "Convert Databases DBT v5 to v2020 ... (Wait)", "Databases DBT: 0", "Ending ...",
                       "Update Databases ...", "", "Successful!", ""}));
    ASSERT_EQ(rows.size(), 3u);
    // rows[1] is the first imported database.
    const DatabaseEntry& r = rows[1];
    EXPECT_EQ(r.Number, "2");
    EXPECT_FALSE(r.Active);
    EXPECT_EQ(r.NameDatabase, "Music");
    EXPECT_EQ(r.IncludeText, "C:\\Music;D:\\Photos");
    // IncludeText keeps the v5 ";" list, while Include uses the v2020 [///] separator.
    EXPECT_EQ(r.Include, "C:\\Music[///]D:\\Photos");
    EXPECT_EQ(r.ItemsText, "3");
    EXPECT_EQ(r.SizeText, FormatSize(1234));
    EXPECT_EQ(r.ScheduledText, "Yes");
    EXPECT_EQ(r.TypeSheduled, "1");
    EXPECT_EQ(r.Every, "5");
    EXPECT_EQ(r.TimeEvery, "2");
    EXPECT_EQ(r.StartTime, "1599000600");
    EXPECT_EQ(r.RealName, "vfiveaaaaaaaa");
    // v5 blocks carry no ID, so each imported row gets this fixed one.
    EXPECT_EQ(r.ID, "<0000-0000>");
    EXPECT_EQ(rows[2].ID, "<0000-0000>");
    // "Maybe" is neither True nor False, so both scheduling fields stay empty.
    EXPECT_EQ(rows[2].ScheduledText, "") << "neither True nor False";
    EXPECT_EQ(rows[2].TypeSheduled, "");

    EXPECT_EQ(ReadFileBytes(m_db + "vfiveaaaaaaaa.prt"), "0[///]C:\\Music\\\n1[///]D:\\Photos\\Caf\xC3\xA9\\\n");
    EXPECT_EQ(ReadFileBytes(m_db + "vfiveaaaaaaaa.dbt"),
              ";Databases - NOT EDIT - v.2020\n"
              "0[///]song.mp3[///]a[///]4000[///]1500000000\n"
              "1[///]\xF0\x9F\x98\x80.png[///]a[///]7[///]1500000001\n"
              "12[///]sub[///]f[///]0[///]1500000002\n");
    EXPECT_FALSE(fs::exists(m_tmp));
}

// The third dbt line has a non-numeric folder number, so the import stops with nothing placed.
TEST_F(ImportV5Test, EntryLineWithoutFolderNumberStopsTheImport) {
    std::vector<std::string> cat = {"Databases v5", "NumberDatabases:1", ""};
    for (const auto& l : V5Block("Music", "C:\\", "False", "vfiveaaaaaaaa")) cat.push_back(l);
    const std::string archive = m_root + "old.exp";
    MakeZip(archive, {{"Databases.ini", V5Text(cat)},
                      {"vfiveaaaaaaaa.dbt", V5Text({"header", "0000000|a.txt/a/1/1", "abcdefg|b.txt/a/1/1"})}});
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    try {
        ImportDatabases(archive, m_db, m_tmp, rows, search, {});
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(TreeOf(m_db), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(m_tmp));
}

// Conversion cases, including a surrogate pair and a CR LF cut by the converter's 1 MiB read block.
TEST_F(ImportV5Test, Utf16FileConversion) {
    // With a block of 1048576 bytes, 524287 'a' characters fill 1048574 bytes. The next code unit
    // then occupies the block's last two bytes, with its partner or the LF in the following block.
    const size_t block = 1 << 20;
    const std::string filler((block - 2) / 2, 'a');  // fills the block up to its last code unit
    struct Case {
        const char* name;
        std::string utf16;
        std::string expected;
    } cases[] = {
        {"bom and crlf", Utf16Le("\xEF\xBB\xBF" "a\r\nb\r\n"), "a\nb\n"},
        {"lone cr, lone lf, no final break", Utf16Le("a\rb\nc"), "a\nb\nc\n"},
        {"blank line kept", Utf16Le("a\r\n\r\nb"), "a\n\nb\n"},
        {"final odd byte ignored", Utf16Le("ab") + "\x41", "ab\n"},
        {"surrogate pair", Utf16Le("x\xF0\x9F\x98\x80y"), "x\xF0\x9F\x98\x80y\n"},
        {"unpaired high surrogate", "\x3D\xD8x\0"s, "\xEF\xBF\xBDx\n"},
        {"unpaired surrogate at the end", "x\0\x3D\xD8"s, "x\xEF\xBF\xBD\n"},
        {"empty", "", ""},
        {"pair across blocks", Utf16Le(filler + "\xF0\x9F\x98\x80" + "z"), filler + "\xF0\x9F\x98\x80" + "z\n"},
        {"crlf across blocks", Utf16Le(filler + "\r\nc"), filler + "\nc\n"},
    };
    for (const Case& c : cases) {
        const std::string path = m_root + "conv.txt";
        WriteFileAtomic(path, c.utf16);
        // Converts in place, overwriting the UTF-16 file.
        ConvertUtf16FileToUtf8(path);
        // EXPECT_TRUE with == keeps a failure from printing the megabyte-long strings.
        EXPECT_TRUE(ReadFileBytes(path) == c.expected) << c.name;
    }
}

}  // namespace
}  // namespace marl::test
