// The setup dialog of the real program in a temporary program folder: its language list, the
// rules that apply the databases folder when it closes, the folder chooser, the grid-line
// switch, the version button, and the choices reaching the next start through marl.ini.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TAboutMain.h"
#include "settings/TSetupMain.h"
#include "settings/TVersionMarlMain.h"
#include "settings/VersionCheck.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::CatalogueText;
using test::ModalScript;
using test::WriteText;

// Collects a drop-down box's entries in display order, so a whole list can be checked with one
// expectation.
std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// Names of the rows the search tab offers, in model order; after a folder change they show which
// catalogue was read, because each test folder's catalogues have distinct names.
std::vector<std::string> SearchNames(MarlApp& app) {
    std::vector<std::string> names;
    for (const SearchDbRow& row : app.Main().Search->SearchDbModel->Rows()) names.push_back(row.Name);
    return names;
}

// Reads the grid flag of the two search-tab lists and the two index-tab lists in a fixed order, so
// a vector of four equal values shows that one switch reached every list.
std::vector<bool> GridLines(TMarlMain& main) {
    std::vector<bool> shown;
    for (ListView* list : {main.Search->VSTSearchDB, main.Search->VSTSelectFilesINFO, main.Index->VSTIndexDB,
                           main.Index->VSTreeView})
        shown.push_back(list->showGrid());
    return shown;
}

// Restores the real folder chooser when a test that answered it ends.
struct ChooserAnswer {
    // The installed answer ignores the chooser kind and start folder and returns the given text;
    // an empty QString acts as a cancelled chooser in the folder chooser test.
    explicit ChooserAnswer(QString answer) {
        SetChooserAnswer([answer](ChooserKind, const QString&) { return answer; });
    }
    // Resetting with an empty function when the scope ends keeps one block's answer from reaching
    // the next block or a later test.
    ~ChooserAnswer() { SetChooserAnswer({}); }
};

// Each test gets a program folder with two catalogues: databases/ with two entries and other/ with
// one, so the search names tell which folder was applied.
class SetupTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Default one", "5"}, {"Default two", "6"}}));
        WriteText(Folder + "other/Databases.ini", CatalogueText({{"Other one", "3"}}));
    }
    // Each call builds a new program over the same folder, so a marl.ini left by an earlier
    // program in the same test is read again.
    std::unique_ptr<MarlApp> Start() { return std::make_unique<MarlApp>(Folder); }
};

TEST_F(SetupTest, LanguageBoxOffersEnglishThenTheLanguageFiles) {
    struct Case {
        std::vector<std::string> Files;
        std::vector<std::string> Items;
        int Selected;
    };
    const Case cases[] = {
        {{}, {"English"}, 0},
        {{"Espanol.txt", "Deutsch.txt", "notes.md", "folder.txt/inside"}, {"English", "Deutsch.txt", "Espanol.txt"}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs its own program folder (case0/, case1/), because the language list is
        // filled when the program starts.
        const std::string program = Folder + "case" + std::to_string(n++) + "/";
        fs::create_directories(program + "lang");
        // Every file gets one caption line so it reads as a language file; its content does not
        // matter to the list.
        for (const std::string& file : c.Files) WriteText(program + "lang/" + file, "vCap0010=\"x\"\n");
        SCOPED_TRACE(program);
        MarlApp app(program);
        const QComboBox* box = app.Windows().Setup->ComboLanguage;
        EXPECT_EQ(Items(box), c.Items);
        EXPECT_EQ(box->currentIndex(), c.Selected);
    }
}

TEST_F(SetupTest, ClosingAppliesTheTypedFolderOrFallsBackToTheDefault) {
    struct Case {
        std::string Typed;
        std::string Folder;
        std::vector<std::string> Names;
        bool Notice;
    };
    // Leading blanks and tabs and trailing blanks are trimmed and a slash appended; an existing
    // folder is kept as typed; a missing folder or an all-blank entry falls back to databases/ and
    // shows one notice.
    const Case cases[] = {
        {" \t" + Folder + "other  ", Folder + "other/", {"Other one"}, false},  // trimmed, "/" added
        {Folder + "other/", Folder + "other/", {"Other one"}, false},
        {Folder + "missing/", Folder + "databases/", {"Default one", "Default two"}, true},
        {"   ", Folder + "databases/", {"Default one", "Default two"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The setup link writes marl.ini before the dialog opens, so removing it keeps the folder
        // stored by one case out of the next case's start.
        fs::remove(Folder + "marl.ini");
        ModalScript modals;
        auto app = Start();
        TSetupMain& setup = *app->Windows().Setup;
        // Ticked before opening: the settings written by the "Setup" link keep the letter "t".
        app->Main().Search->SearchDbModel->SetChecked(0, true);
        // The action runs while the setup dialog is modal, so the typed text is in the field when
        // the dialog closes and the closing rules apply it.
        modals.Actions["TSetupMain"] = [&](QDialog&) { setup.EditDBPath->setText(QString::fromStdString(c.Typed)); };

        app->Main().StaticTextSetupClick();

        // The path notice opens after the setup dialog closes, which is why its text is Texts[1].
        const std::vector<std::string> expected =
            c.Notice ? std::vector<std::string>{"TSetupMain", "TDBPathErrorMain"} : std::vector<std::string>{"TSetupMain"};
        ASSERT_EQ(modals.Opened, expected);
        if (c.Notice) {
            EXPECT_EQ(modals.Texts[1],
                      "Warning: Database Path is Wrong .. \nChanging Database Path to: " + Folder + "databases/");
        }
        // The state, the field (rewritten to the applied folder) and the re-read search list must
        // all agree.
        EXPECT_EQ(app->State().Folders.Databases, c.Folder);
        EXPECT_EQ(setup.EditDBPath->text().toStdString(), c.Folder);
        EXPECT_EQ(SearchNames(*app), c.Names);
        // The catalogue was re-read and the stored tick letters applied to its rows.
        EXPECT_TRUE(app->Main().Search->SearchDbModel->Rows()[0].Checked);
    }
}

TEST_F(SetupTest, FolderChooserSetsAndCreatesTheFolderAndCancelRestoresTheField) {
    auto app = Start();
    TSetupMain& setup = *app->Windows().Setup;
    {
        // With a cancelled chooser the field drops the typed text and shows the applied folder
        // again, and the state keeps databases/.
        ChooserAnswer cancel{QString()};
        setup.EditDBPath->setText("/typed/but/not/chosen/");
        setup.SpeedButtonDBPath->click();
        EXPECT_EQ(setup.EditDBPath->text().toStdString(), Folder + "databases/");
        EXPECT_EQ(app->State().Folders.Databases, Folder + "databases/");
    }
    {
        // picked/ does not exist before the click; the answer gets a slash added, becomes the
        // databases folder without closing the dialog, and the folder is created.
        ChooserAnswer pick{QString::fromStdString(Folder + "picked")};
        setup.SpeedButtonDBPath->click();
        EXPECT_EQ(setup.EditDBPath->text().toStdString(), Folder + "picked/");
        EXPECT_EQ(app->State().Folders.Databases, Folder + "picked/");
        EXPECT_TRUE(fs::is_directory(Folder + "picked"));
    }
}

TEST_F(SetupTest, GridLinesSwitchReachesAllFourLists) {
    auto app = Start();
    QCheckBox* grid = app->Windows().Setup->CheckBoxGrid;
    // Without marl.ini all four lists start with grid lines shown; each click flips all four and
    // the stored option together.
    ASSERT_EQ(GridLines(app->Main()), std::vector<bool>(4, true));
    grid->click();
    EXPECT_EQ(GridLines(app->Main()), std::vector<bool>(4, false));
    EXPECT_FALSE(app->State().Options.GridLines);
    grid->click();
    EXPECT_EQ(GridLines(app->Main()), std::vector<bool>(4, true));
}

TEST_F(SetupTest, VersionButtonRunsTheCheckAndReportsAFailure) {
    auto app = Start();
    TSetupMain& setup = *app->Windows().Setup;
    EXPECT_EQ(setup.Endpoint.BaseUrl, QUrl(WebSiteAddress()));  // the product's web site unless told otherwise

    // A port nobody listens on: the connection is refused at once.
    QTcpServer probe;
    // Listening without a port lets the system pick a free one; closing the server at once leaves
    // that port free for the check address.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    setup.Endpoint.BaseUrl = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));

    ModalScript modals;
    setup.BitBtnCheckVersion->click();
    ASSERT_EQ(modals.Opened, std::vector<std::string>{"ErrorDialog"});
    // rfind starting at 0 is a prefix test: it yields 0 only when the error text begins with
    // "Error: ".
    EXPECT_EQ(modals.Texts[0].rfind("Error: ", 0), 0u) << modals.Texts[0];
}

// The first program makes choices in the setup dialog and writes marl.ini when its window closes;
// the second program over the same folder must show them without opening any dialog.
TEST_F(SetupTest, ChoicesReachTheNextStartThroughTheSettingsFile) {
    // Two captions let the tab text and the dialog title show that the chosen language was
    // applied.
    WriteText(Folder + "lang/Deutsch.txt", "vCap0010=\"Suche\"\nvCap0040=\"Einstellungen\"\n");
    std::string fontName;
    {
        ModalScript modals;
        auto app = Start();
        TSetupMain& setup = *app->Windows().Setup;
        ASSERT_GT(setup.ComboFont->count(), 0);
        // Taking the last offered font keeps the test off any one installed font name.
        fontName = setup.ComboFont->itemText(setup.ComboFont->count() - 1).toStdString();
        bool settingsWritten = false;
        modals.Actions["TSetupMain"] = [&](QDialog&) {
            // Checked inside the action, that is while the dialog is already open.
            settingsWritten = fs::exists(Folder + "marl.ini");
            // Choose emits textActivated, so each pick runs the same handler as a user's choice.
            test::Choose(setup.ComboLanguage, "Deutsch.txt");
            test::Choose(setup.ComboFont, QString::fromStdString(fontName));
            test::Choose(setup.ComboFontSize, "7");
            // Grid lines start on and end off, icons end off, original files end on, as the second
            // start checks.
            setup.CheckBoxGrid->click();
            setup.CheckBoxShowIcons->click();
            setup.CheckBoxOriginalFiles->click();
            setup.EditDBPath->setText(QString::fromStdString(Folder + "other/"));
        };
        app->Main().StaticTextSetupClick();
        ASSERT_EQ(modals.Opened, std::vector<std::string>{"TSetupMain"});
        EXPECT_TRUE(settingsWritten);  // the link stores the settings before the dialog opens

        EXPECT_EQ(app->Main().PageControl1->tabText(0), "Suche");
        EXPECT_EQ(setup.windowTitle(), "Einstellungen");
        EXPECT_EQ(app->Main().font().family().toStdString(), fontName);
        // The size box reaches the version dialog, not the About box.
        EXPECT_EQ(app->Main().font().pointSize(), 7);
        EXPECT_EQ(app->Windows().Version->font().pointSize(), 7);
        EXPECT_NE(app->Windows().About->font().pointSize(), 7);
        EXPECT_EQ(SearchNames(*app), std::vector<std::string>{"Other one"});
        // Closing the main window writes marl.ini with these choices for the second start.
        app->Main().close();
    }

    ModalScript modals;
    auto app = Start();
    TMarlMain& main = app->Main();
    TSetupMain& setup = *app->Windows().Setup;
    // The stored folder other/ exists, so the second start opens no path notice.
    EXPECT_TRUE(modals.Opened.empty());
    EXPECT_EQ(main.PageControl1->tabText(0), "Suche");
    EXPECT_EQ(setup.ComboLanguage->currentText(), "Deutsch.txt");
    EXPECT_EQ(setup.ComboFont->currentText().toStdString(), fontName);
    EXPECT_EQ(setup.ComboFontSize->currentText(), "7");
    EXPECT_EQ(main.font().pointSize(), 7);
    // At start-up the settings reader sizes the About box but not the version dialog.
    EXPECT_EQ(app->Windows().About->font().pointSize(), 7);
    EXPECT_NE(app->Windows().Version->font().pointSize(), 7);
    EXPECT_FALSE(setup.CheckBoxGrid->isChecked());
    EXPECT_EQ(GridLines(main), std::vector<bool>(4, false));
    EXPECT_FALSE(setup.CheckBoxShowIcons->isChecked());
    EXPECT_FALSE(app->State().Options.ShowIcons);
    EXPECT_TRUE(setup.CheckBoxOriginalFiles->isChecked());
    EXPECT_TRUE(app->State().Options.OriginalIcons);
    EXPECT_EQ(app->State().Folders.Databases, Folder + "other/");
    EXPECT_EQ(setup.EditDBPath->text().toStdString(), Folder + "other/");
    EXPECT_EQ(SearchNames(*app), std::vector<std::string>{"Other one"});
}

}  // namespace
}  // namespace marl
