/*
 * Tests how language files load into the global table of interface texts that UiText reads. The
 * fixture resets that table around each test, writes files into a temporary folder and applies
 * them with ChangeLanguage, which sets the language name only on success. The cases fix how a line
 * is split by character position and which names are refused. They also cover how files are listed
 * across several folders, and how RetranslateRows rebuilds status and schedule texts from stored
 * codes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "settings/Language.h"
#include "settings/UiText.h"

namespace marl {
namespace {

using testing::TempFolder;

class LanguageTest : public ::testing::Test {
protected:
    // The texts are global, so resetting before and after each test keeps one test's language from
    // leaking into the next.
    void SetUp() override { ResetLang(); }
    void TearDown() override { ResetLang(); }

    // Applies `content` as the language file `name` and returns whether it was applied.
    bool Apply(const std::string& name, std::string_view content) {
        m_lang.Write(name, content);
        // The third argument receives the file name only when the file is applied; on refusal it
        // keeps its old value.
        return ChangeLanguage(m_lang.Path(), name, m_languageName);
    }

    TempFolder m_lang;
    std::string m_languageName = "Default";
};

TEST_F(LanguageTest, FileWithOneEntryChangesOnlyThatText) {
    EXPECT_TRUE(Apply("Deutsch.txt", "vCap0010=\"Suche\"\n"));
    EXPECT_EQ(m_languageName, "Deutsch.txt");
    for (const auto& key : AllTextKeys()) {
        // Every key the file does not name keeps its English text.
        EXPECT_EQ(UiText(key), key == "vCap0010" ? "Suche" : EnglishText(key)) << key;
    }
}

TEST_F(LanguageTest, LaterLanguageKeepsTextsItDoesNotName) {
    ASSERT_TRUE(Apply("a.txt", "vCap0020=\"Indice\"\nvCap0010=\"Cerca\"\n"));
    ASSERT_TRUE(Apply("b.txt", "vCap0010=\"Suche\"\n"));
    EXPECT_EQ(m_languageName, "b.txt");
    // Applying b.txt starts from the texts already in force, so vCap0020 keeps the value from
    // a.txt.
    EXPECT_EQ(UiText("vCap0020"), "Indice");
    EXPECT_EQ(UiText("vCap0010"), "Suche");
}

TEST_F(LanguageTest, LinesAreReadByCharacterPosition) {
    struct Case {
        const char* name;
        std::string content;
        std::string key;
        std::string text;
    };
    // As the rows show, once the line is stripped, the first eight characters form the key,
    // matched with case. The next two characters are skipped, whatever they are. The rest, minus
    // its last character and then stripped, is the text. Some label keys are afterwards padded
    // with one space on each side.
    const Case cases[] = {
        {"quoted", "vCap0010=\"Suche\"", "vCap0010", "Suche"},
        {"line and text stripped, CRLF", "\t vCap0010=\"  Suche \"  \r\n", "vCap0010", "Suche"},
        {"separators not interpreted", "vCap0010::Suche;", "vCap0010", "Suche"},
        {"multi-byte closing mark", "vCap0010=\xE2\x80\x9CSuche\xE2\x80\x9D", "vCap0010", "Suche"},
        {"multi-byte separator and text",
         "vCap4160\xE2\x86\x92\"Gr\xC3\xB6\xC3\x9F"
         "e\"",
         "vCap4160",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"later duplicate wins", "vCap0010=\"A\"\nvCap0010=\"B\"\n", "vCap0010", "B"},
        {"key in wrong case ignored", "VCAP0010=\"X\"\nvcap0010=\"Y\"\n", "vCap0010", "Search"},
        {"key alone gives empty text", "vCap0010\n", "vCap0010", ""},
        {"ten characters give empty text", "vCap0010=\"\n", "vCap0010", ""},
        {"eleven characters give empty text", "vCap0010=\"\"\n", "vCap0010", ""},
        {"help table too", "; comment\n\nvHlp1000=\"Neue Datenbank\"\n", "vHlp1000", "Neue Datenbank"},
        {"padded label", "vCap0600=\"Treffer:\"\n", "vCap0600", " Treffer: "},
        {"padded label, stripped first", "vCap1210=\"   Element:  \"\n", "vCap1210", " Element: "},
        {"padded label, empty", "vCap0610\n", "vCap0610", "  "},
        {"seven-digit key ignored", "vCap001=\"X\"\n", "vCap0010", "Search"},
    };
    for (const auto& c : cases) {
        // Each case starts from the English texts, so an ignored line shows up as the default
        // "Search".
        ResetLang();
        ASSERT_TRUE(Apply("t.txt", c.content)) << c.name;
        EXPECT_EQ(UiText(c.key), c.text) << c.name;
    }
}

TEST_F(LanguageTest, NothingChangesWithoutAFileOfThatName) {
    m_lang.Write("de.txt", "vCap0010=\"Suche\"\n");
    // A folder with a .txt name must not count as a language file.
    std::filesystem::create_directory(m_lang.Path() + "dir.txt");
    TempFolder outside;
    outside.Write("x.txt", "vCap0010=\"Outside\"\n");
    // This relative path climbs out of m_lang into another temporary folder. The assertion
    // confirms the file exists, so the refusal comes from treating the argument strictly as a
    // name.
    const std::string outsideRelative =
        "../" + std::filesystem::path(outside.Path()).parent_path().filename().string() + "/x.txt";
    ASSERT_TRUE(std::filesystem::exists(m_lang.Path() + outsideRelative));

    // The refused names are "Default", a missing file, a directory, an empty name, the escaping
    // path, and a name with an embedded NUL whose prefix names a real file.
    for (const std::string& name : {std::string("Default"), std::string("missing.txt"), std::string("dir.txt"),
                                    std::string(""), outsideRelative, std::string("de.txt\0x", 8)}) {
        EXPECT_FALSE(ChangeLanguage(m_lang.Path(), name, m_languageName)) << name;
        EXPECT_EQ(m_languageName, "Default") << name;
        EXPECT_EQ(UiText("vCap0010"), "Search") << name;
    }
    EXPECT_FALSE(ChangeLanguage(m_lang.Path() + "nofolder/", "de.txt", m_languageName));
    EXPECT_EQ(m_languageName, "Default");
}

TEST_F(LanguageTest, BinaryAndHugeLinesDoNotStopTheValidLines) {
    std::string garbage;
    // 37 is odd, so each run of 256 bytes holds every byte value exactly once, including newline
    // and NUL.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37) % 256);
    const std::string huge(8 * 1024 * 1024, 'x');
    // Valid lines sit between garbage lines, so a bad or 8 MiB line must not stop reading.
    const std::string content = garbage + "\nvCap0010=\"Suche\"\n" + garbage + "\nvCap0020=\"" + huge + "\"\n" +
                                "vCap0030=\"\xFF\xFE\xC3\"\n" + std::string("vCap0040\0\0\0=\"Z\"\n", 16) + garbage;
    ASSERT_TRUE(Apply("bin.txt", content));
    EXPECT_EQ(UiText("vCap0010"), "Suche");
    EXPECT_EQ(UiText("vCap0020"), huge);
    EXPECT_EQ(UiText("vCap0030"), "\xFF\xFE\xC3");  // a broken sequence is one character per byte
    EXPECT_EQ(UiText("vCap0040"), "=\"Z");          // two NULs separate, the third is stripped
}

TEST(LanguageFiles, ListsTextFilesSorted) {
    TempFolder dir;
    // Only "A.txt", "a.txt" and "b.txt" end in lower-case ".txt". Byte order puts "A.txt" before
    // "a.txt".
    for (const char* name : {"b.txt", "A.txt", "a.txt", "c.TXT", "notes.md", "txt"}) dir.Write(name, "");
    std::filesystem::create_directory(dir.Path() + "folder.txt");
    EXPECT_EQ(ListLanguageFiles(dir.Path()), (std::vector<std::string>{"A.txt", "a.txt", "b.txt"}));
    // A missing folder lists nothing rather than failing.
    EXPECT_TRUE(ListLanguageFiles(dir.Path() + "missing/").empty());
}

TEST_F(LanguageTest, SeveralFoldersListEachNameOnceAndTheFirstFolderWins) {
    // A user's own folder first, then the shipped languages.
    TempFolder user;
    TempFolder shipped;
    user.Write("Deutsch.txt", "vCap0010=\"Meine Suche\"\n");
    user.Write("Mine.txt", "vCap0010=\"Mine\"\n");
    shipped.Write("Deutsch.txt", "vCap0010=\"Suche\"\n");
    shipped.Write("Espanol.txt", "vCap0010=\"Buscar\"\n");
    // The middle folder does not exist and is skipped.
    const std::vector<std::string> folders = {user.Path(), shipped.Path() + "nothing/", shipped.Path()};

    // Names from all folders are merged, each listed once, in sorted order.
    EXPECT_EQ(ListLanguageFiles(folders), (std::vector<std::string>{"Deutsch.txt", "Espanol.txt", "Mine.txt"}));
    ASSERT_TRUE(ChangeLanguage(folders, "Deutsch.txt", m_languageName));
    // Both folders have Deutsch.txt. The user folder comes first, so its text wins.
    EXPECT_EQ(UiText("vCap0010"), "Meine Suche");
    ASSERT_TRUE(ChangeLanguage(folders, "Espanol.txt", m_languageName));
    EXPECT_EQ(UiText("vCap0010"), "Buscar");
    EXPECT_EQ(m_languageName, "Espanol.txt");
    EXPECT_FALSE(ChangeLanguage(folders, "Missing.txt", m_languageName));
    EXPECT_FALSE(ChangeLanguage(folders, "../" + std::filesystem::path(shipped.Path()).parent_path().filename().string() +
                                             "/Espanol.txt",
                                m_languageName));  // a name, never a path
    EXPECT_EQ(m_languageName, "Espanol.txt");
}

TEST_F(LanguageTest, RetranslateRowsRereadsStatusAndScheduleFromCodes) {
    // Each row holds a status text, a status code and a schedule flag. RetranslateRows rebuilds
    // the texts from the codes using the current table.
    std::vector<DatabaseEntry> index(4);
    index[0].Status = "Completed";
    index[0].TypeStatus = "08";
    index[0].TypeSheduled = "1";
    index[1].Status = "";  // never indexed: stays empty
    index[1].TypeStatus = "08";
    index[1].TypeSheduled = "0";
    index[2].Status = "odd";  // code outside the table: left as it is
    index[2].TypeStatus = "99";
    index[3].Status = "Error: Path not Found";
    index[3].TypeStatus = "06";
    std::vector<SearchDbRow> search(2);
    search[0].Status = "Searching";
    search[0].TypeStatus = "02";
    search[1].TypeStatus = "04";

    // The expectations tie codes 08, 06 and 02 to vCap4040, vCap4020 and vCap4080. They tie
    // schedule flag "1" to vCap4120 and any other flag to vCap4110.
    ASSERT_TRUE(Apply("de.txt",
                      "vCap4040=\"Fertig\"\nvCap4020=\"Pfad fehlt\"\nvCap4080=\"Suche\"\n"
                      "vCap4120=\"Ja\"\nvCap4110=\"Nein\"\n"));
    RetranslateRows(index, search);

    EXPECT_EQ(index[0].Status, "Fertig");
    EXPECT_EQ(index[0].ScheduledText, "Ja");
    EXPECT_EQ(index[1].Status, "");
    EXPECT_EQ(index[1].ScheduledText, "Nein");
    EXPECT_EQ(index[2].Status, "odd");
    EXPECT_EQ(index[2].ScheduledText, "Nein");
    EXPECT_EQ(index[3].Status, "Pfad fehlt");
    EXPECT_EQ(index[3].ScheduledText, "Nein");  // empty flag reads as no schedule
    EXPECT_EQ(search[0].Status, "Suche");
    // A row whose status was empty stays empty, even when it has a known code.
    EXPECT_EQ(search[1].Status, "");
}

}  // namespace
}  // namespace marl
