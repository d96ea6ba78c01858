// Applying a language file to the whole interface through the setup dialog's language box:
// which places change, which keep their text, the padded status labels, the typed query, and
// the status cells of both database lists.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <regex>
#include <set>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "ui/Notices.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TAboutMain.h"
#include "ui/Widgets.h"
#include "core/Format.h"
#include "dbadmin/DatabaseListModel.h"
#include "settings/TSetupMain.h"
#include "views/ResultListModel.h"
#include "views/TOpen10Main.h"

namespace marl {
namespace {

using test::CatalogueText;
using test::WriteText;

std::string Cell(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString();
}

class LanguageTest : public test::ProgramFolderTest {
protected:
    // Language files are listed by the setup dialog when the program starts.
    void WriteLanguage(const std::string& name, const std::string& content) {
        WriteText(Folder + "lang/" + name, content);
    }
    void Start() { m_app = std::make_unique<MarlApp>(Folder); }
    TMarlMain& Main() { return m_app->Main(); }
    void Pick(const std::string& name) {
        test::Choose(m_app->Windows().Setup->ComboLanguage, QString::fromStdString(name));
    }
    std::map<std::string, std::string> Snapshot(std::vector<QObject*> skip = {}) {
        test::TextSnapshot snapshot(std::move(skip));
        snapshot.Add(&Main());
        return snapshot.Texts;
    }

    std::unique_ptr<MarlApp> m_app;
};

TEST_F(LanguageTest, AFileWithOnlyTheSearchCaptionChangesOnlyTheSearchTab) {
    WriteLanguage("None.txt", "; a language file without entries\n");
    WriteLanguage("Only.txt", "vCap0010=\"Suche\"\n");
    Start();

    Pick("None.txt");
    const auto english = Snapshot();
    // Applying writes the table's English texts, which differ from a few design texts.
    EXPECT_EQ(english.at("TMarlMain/PageControl1/qt_tabwidget_stackedwidget/SearchTabMain/PanelMainSearch/"
                         "ComboBoxTypeSearch#item1"),
              "Clasic");
    EXPECT_EQ(Main().Search->PanelFoundFiles->text(), " Found: ");

    Pick("Only.txt");
    const auto only = Snapshot();
    ASSERT_EQ(english.size(), only.size());
    std::vector<std::string> changed;
    for (const auto& [where, text] : only)
        if (english.at(where) != text) changed.push_back(where + ": " + english.at(where) + " -> " + text);
    EXPECT_EQ(changed, (std::vector<std::string>{"TMarlMain/PageControl1#tab0: Search -> Suche"}));
}

TEST_F(LanguageTest, EveryPlaceShowsItsTextFromTheTables) {
    // A language that marks every key shows where a place kept a text of its own.
    std::string marks;
    for (const std::string& key : AllTextKeys()) marks += key + "=\"#" + key + "#\"\n";
    WriteLanguage("Marks.txt", marks);
    Start();
    Pick("Marks.txt");

    const AppWindows& windows = m_app->Windows();
    // Windows with fixed texts only.
    const auto texts =
        Snapshot(std::vector<QObject*>{windows.About, windows.Successful, windows.DBPathError, windows.Open10});
    // Texts no key translates: the caption, example queries and names, units, the web address.
    const std::set<std::string> fixed = {
        "",
        "Marl for Linux - [ 2023.4 ]",
        " #",
        "\u2713",  // the check column's title
        "Text",
        "Bytes",
        "KB",
        "MB",
        "GB",
        "TB",
        "Version",
        WebSiteAddress().toStdString(),
        "//",
        "<>",
        "*",
        "?",
        "program",
        "tjvinterpreterprogram.bmp",
        "program.*",
        "program.pt",
        "rpgoram fioels",
        "Program Files",
        "ProGram.*",
        "ProGram.txt",
        "*.*",
        "doc",
        "peter doc",
        "peter doc // mike jpg",
        "*.doc",
        "a*.*",
        "a*.* // b*.*",
        "*?is???t*",
        "This is a test",
        "*.* <system32>",
        "*.jpg <Canon> <Nikon>",
        "*.* <d:\\test>",
    };
    // The setup dialog's choices are names of files, fonts and sizes, not texts.
    const std::regex choices(R"(/Combo(Language|Font|FontSize)#item\d+$)");
    const std::regex marked(R"(^ ?#v(Cap|Hlp)\d{4}# ?$)");
    std::vector<std::string> untranslated;
    for (const auto& [where, text] : texts) {
        if (std::regex_search(where, choices)) continue;
        if (!std::regex_match(text, marked) && !fixed.count(text)) untranslated.push_back(where + " = " + text);
    }
    EXPECT_EQ(untranslated, std::vector<std::string>{});
    EXPECT_EQ(Main().Search->PanelFoundFiles->text(), " #vCap0600# ");  // padded labels keep their blanks
}

TEST_F(LanguageTest, LanguagesAddUpAndKeepTheRulesOfTheFileFormat) {
    WriteLanguage("A.txt", "vCap0010=\"Suche A\"\nvCap0020=\"Index A\"\n");
    WriteLanguage("B.txt", "vCap0010=\"Suche B\"\nVCAP0020=\"ignored\"\nvCap0600=\"Treffer:\"\n");
    Start();

    Pick("A.txt");
    Pick("B.txt");
    EXPECT_EQ(Main().PageControl1->tabText(0), "Suche B");
    EXPECT_EQ(Main().PageControl1->tabText(1), "Index A");  // B has no entry for it
    EXPECT_EQ(Main().Search->PanelFoundFiles->text(), " Treffer: ");
    EXPECT_EQ(m_app->State().Options.LanguageName, "B.txt");
}

TEST_F(LanguageTest, ApplyingALanguageKeepsWhatWasTypedAndTheCountsShown) {
    WriteLanguage("A.txt", "vCap0060=\"Suchbegriff eingeben\"\nvCap0310=\"Gesuchten Text eingeben\"\n");
    WriteLanguage("de.txt",
                  "vCap0060=\"Suchen\"\nvCap0310=\"Text\"\nvCap0600=\"Treffer:\"\nvCap0610=\"Markiert:\"\n"
                  "vCap0620=\"Groesse:\"\nvCap0630=\"Zeit:\"\n");
    // One indexed database holding two text files and a PDF.
    WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Docs", "3", true}}));
    WriteText(Folder + "databases/abcdefghijklm.prt", "0[///]/data/\n");
    WriteText(Folder + "databases/abcdefghijklm.dbt",
              ";Databases - NOT EDIT - v.2020\n0[///]a.txt[///]a[///]1000[///]1600000000\n"
              "0[///]b.txt[///]a[///]2000[///]1600000000\n0[///]c.pdf[///]a[///]30[///]1600000000\n");
    Start();
    Main().show();
    SearchTab& search = *Main().Search;

    // The query box's placeholder and the content box's design text take the language's texts.
    Pick("A.txt");
    EXPECT_EQ(search.ComboTypeYourSearch->lineEdit()->placeholderText(), "Suchbegriff eingeben");
    EXPECT_EQ(search.ComboTypeYourContent->currentText(), "Gesuchten Text eingeben");

    // The user types a query, searches, selects the hits and types a content text.
    auto type = [](QComboBox* box, const QString& text) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    };
    QTest::mouseClick(search.BitBtnAllDB, Qt::LeftButton);
    type(search.ComboTypeYourSearch, "*.txt");
    QTest::keyClick(search.ComboTypeYourSearch, Qt::Key_Return);
    ASSERT_EQ(search.PanelFoundFiles->text(), " Found: 2");
    ListView* results = search.VSTSelectFilesINFO;
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(search.ResultModel->index(0, 1)).center());
    QTest::keyClick(results, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(search.PanelSelectedFiles->text(), " Selected: 2");
    const QString size = QString::fromStdString(FormatSize(3000));
    ASSERT_EQ(search.PanelSizeFiles->text(), " Size: " + size);
    const QString time = search.PanelTimeFiles->text().mid(QStringLiteral(" Time: ").size());
    ASSERT_FALSE(time.isEmpty());
    QTest::mouseClick(search.JvRollOut2->HeaderButton(), Qt::LeftButton);
    QTest::mouseClick(search.CheckText, Qt::LeftButton, {}, QPoint(6, search.CheckText->height() / 2));
    type(search.ComboTypeYourContent, "London");

    Pick("de.txt");
    EXPECT_EQ(search.ComboTypeYourSearch->currentText(), "*.txt");
    EXPECT_EQ(search.ComboTypeYourContent->currentText(), "London");
    EXPECT_EQ(search.PanelFoundFiles->text(), " Treffer: 2");
    EXPECT_EQ(search.PanelSelectedFiles->text(), " Markiert: 2");
    EXPECT_EQ(search.PanelSizeFiles->text(), " Groesse: " + size);
    EXPECT_EQ(search.PanelTimeFiles->text(), " Zeit: " + time);
    EXPECT_EQ(search.ResultModel->rowCount(), 2);
}

TEST_F(LanguageTest, TwoLanguageLinesInTheSettingsFileApplyBothInTurn) {
    WriteLanguage("A.txt", "vCap0010=\"Suche A\"\nvCap0020=\"Index A\"\n");
    WriteLanguage("B.txt", "vCap0010=\"Suche B\"\n");
    WriteText(Folder + "marl.ini", "00000010:A.txt\n00000010:B.txt\n");
    Start();
    EXPECT_EQ(Main().PageControl1->tabText(0), "Suche B");  // the later line wins
    EXPECT_EQ(Main().PageControl1->tabText(1), "Index A");  // what only the first language gives stays
    EXPECT_EQ(m_app->State().Options.LanguageName, "B.txt");
}

TEST_F(LanguageTest, StatusCellsAreRetranslatedFromTheirCodesAndEmptyOnesStayEmpty) {
    WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Docs", "12", true}, {"Music", "7", false}}));
    WriteLanguage("de.txt", "vCap4000=\"Wartet\"\nvCap4110=\"Nein\"\nvCap0410=\"Zustand\"\n");
    Start();
    const DatabaseListModel* index = Main().Index->IndexModel;
    SearchDbListModel* search = Main().Search->SearchDbModel;
    search->SetChecked(0, true);
    ASSERT_EQ(Cell(index, 0, 2), "Queued");
    ASSERT_EQ(Cell(index, 1, 2), "");
    ASSERT_EQ(Cell(search, 0, 1), "Queued");
    ASSERT_EQ(Cell(search, 1, 1), "");

    Pick("de.txt");
    EXPECT_EQ(Cell(index, 0, 2), "Wartet");
    EXPECT_EQ(Cell(index, 1, 2), "");
    EXPECT_EQ(Cell(index, 0, 10), "Nein");  // the "Scheduled" cell of a database without schedule
    EXPECT_EQ(Cell(index, 1, 10), "Nein");
    EXPECT_EQ(Cell(search, 0, 1), "Wartet");
    EXPECT_EQ(Cell(search, 1, 1), "");
    EXPECT_EQ(search->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Zustand");
}

}  // namespace
}  // namespace marl
