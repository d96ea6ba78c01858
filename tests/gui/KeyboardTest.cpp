// The program driven from the keyboard alone: Enter and Escape in every dialog, Tab leaving
// every list, the shortcuts of the main window, the Alt+letter accelerators of every window in
// every shipped language, and a whole walk from the first start to an opened hit and quitting.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/IndexTab.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TAboutMain.h"
#include "core/Catalogue.h"
#include "core/IndexFiles.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/TSetupMain.h"
#include "settings/TVersionMarlMain.h"
#include "ui/ListView.h"
#include "ui/Notices.h"
#include "ui/Widgets.h"
#include "views/ResultListModel.h"
#include "views/TChangePathMain.h"
#include "views/TOpen10Main.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;

constexpr int kStillOpen = 77;  // what a key answer returns: the dialog is closed with it only if the key left it open

// The widget that receives a key typed now: the focus of the active window.
QWidget* KeyTarget(QWidget* window) {
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window->window()) return focus;
    if (QWidget* focus = window->focusWidget()) return focus;
    return window;
}

void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The window manager gives the activation back to the window a dialog came from.
    if (!window->window()->isActiveWindow()) {
        window->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(window->window());
    }
    QTest::keyClick(KeyTarget(window), key, modifiers);
    QApplication::processEvents();
    // An accelerator presses its button visibly and clicks it when the button comes back up.
    if (modifiers & Qt::AltModifier) QTest::qWait(250);
}

void Type(QWidget* window, const QString& text) {
    QTest::keyClicks(KeyTarget(window), text);
    QApplication::processEvents();
}

// Answers each modal dialog with keys typed into it; records the dialogs in opening order.
class KeyScript {
public:
    using Keys = std::function<void(QDialog&)>;
    KeyScript() {
        SetModalAnswer([this](QDialog& dialog) {
            Opened.push_back(dialog.objectName().toStdString());
            if (!dialog.isActiveWindow()) {
                dialog.activateWindow();
                (void)QTest::qWaitForWindowActive(&dialog);
            }
            if (m_keys) m_keys(dialog);
            return kStillOpen;
        });
        SetChooserAnswer([this](ChooserKind, const QString& caption) {
            Choosers.push_back(caption.toStdString());
            return QString();  // cancelled
        });
    }
    ~KeyScript() {
        SetModalAnswer({});
        SetChooserAnswer({});
    }
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;

    void Answer(Keys keys) { m_keys = std::move(keys); }

    std::vector<std::string> Opened;
    std::vector<std::string> Choosers;

private:
    Keys m_keys;
};

// A program folder with one indexed database ("Docs", ticked in both lists) whose files are
// report.txt and notes.txt, and a recording xdg-open first on PATH.
class KeyboardTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        fs::create_directories(Folder + "bin");
        fs::create_directories(Records());
        WriteText(Folder + "bin/xdg-open", "#!/bin/sh\nr=\"" + Records() +
                                               "$$\"\nprintf '%s' \"$1\" > \"$r.tmp\" && /bin/mv \"$r.tmp\" \"$r\"\n");
        fs::permissions(Folder + "bin/xdg-open", fs::perms::owner_all);
        ::setenv("PATH", (Folder + "bin:" + m_savedPath).c_str(), 1);
    }
    void TearDown() override {
        m_app.reset();
        ::setenv("PATH", m_savedPath.c_str(), 1);
        test::ProgramFolderTest::TearDown();
    }

    void WithDocsDatabase() {
        const std::string db = Folder + "databases/";
        WriteText(db + "Databases.ini", test::CatalogueText({{"Docs", "2", true, "120", "01s", "1700000000"}}));
        WriteText(db + "abcdefghijklm.prt", "0[///]/srv/Docs/\n");
        WriteText(db + "abcdefghijklm.dbt", std::string(kFileHeader) +
                                                "\n0[///]report.txt[///]a[///]12[///]1700000000\n"
                                                "0[///]notes.txt[///]a[///]7[///]1700000000\n");
        WriteText(Folder + "marl.ini", "00000700:t\n");  // the search list's tick
    }

    void Start() {
        m_app = std::make_unique<MarlApp>(Folder);
        Main().resize(1100, 600);
        Main().show();
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }

    TMarlMain& Main() { return m_app->Main(); }
    AppWindows& Windows() { return m_app->Windows(); }
    std::string Records() const { return Folder + "records/"; }

    std::vector<std::string> Opened() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(Records()))
            if (entry.path().extension() != ".tmp") out.push_back(test::ReadText(entry.path()));
        return out;
    }

    void ClickCell(ListView* list, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
        QApplication::processEvents();
    }

    void RunSearch() {
        Press(&Main(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([] { return !AppRunState().SearchingActive; }));
    }

    std::unique_ptr<MarlApp> m_app;
    std::string m_savedPath;
};

// Enter confirms a dialog whose input is complete and Escape leaves it, whatever control holds
// the focus; Enter never runs a side action (the setup dialog's version check).
TEST_F(KeyboardTest, EnterConfirmsAndEscapeCancelsEveryDialog) {
    WithDocsDatabase();
    Start();
    KeyScript script;
    struct Case {
        const char* name;
        std::function<QDialog*()> open;  // opens the dialog as the program does; returns it
        int enterResult;                 // what Enter leaves (kStillOpen: the dialog stays open)
        std::function<void(QDialog&)> beforeEnter = {};
    };
    IndexTab& index = *Main().Index;
    auto viaButton = [this](QAbstractButton* button, QDialog* dialog) {
        return [this, button, dialog] {
            Main().PageControl1->setCurrentWidget(Main().Index);
            ClickCell(Main().Index->VSTIndexDB, 0, 3);
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            return dialog;
        };
    };
    auto direct = [](QDialog* dialog) {
        return [dialog] {
            ShowModal(*dialog);
            return dialog;
        };
    };
    AppWindows& w = Windows();
    const Case cases[] = {
        {"New (title and folder typed)", viaButton(index.BitBtnNewDB, w.NewDB), QDialog::Accepted,
         [](QDialog& d) {
             Type(&d, "Keys");
             Press(&d, Qt::Key_Tab);
             Type(&d, "/tmp");
             Press(&d, Qt::Key_Tab);  // out of the memo, which keeps Enter for a new line
         }},
        {"New (nothing typed)", viaButton(index.BitBtnNewDB, w.NewDB), kStillOpen},
        {"Edit", viaButton(index.BitBtnEditDB, w.EditDB), QDialog::Accepted},
        {"Export (a row ticked)", viaButton(index.BitBtnExportDB, w.ExportDB), kStillOpen,
         [this](QDialog& d) {
             auto* list = d.findChild<ListView*>("VSTExportDB");
             ClickCell(list, 0, 0);  // the tick box
             Press(&d, Qt::Key_Tab);
         }},
        {"Import", viaButton(index.BitBtnImportDB, w.ImportDB), kStillOpen},
        {"Setup",
         [this] {
             QTest::mouseClick(Main().StaticTextSetup, Qt::LeftButton);
             return static_cast<QDialog*>(Windows().Setup);
         },
         QDialog::Accepted},
        {"About",
         [this] {
             QTest::mouseClick(Main().StaticTextAbout, Qt::LeftButton);
             return static_cast<QDialog*>(Windows().About);
         },
         QDialog::Accepted},
        {"Version", direct(w.Version), QDialog::Accepted},
        {"Stop index notice", direct(w.StopIndex), QDialog::Accepted},
        {"Stop search notice", direct(w.StopSearch), QDialog::Accepted},
        {"Open limit", direct(w.Open10), QDialog::Accepted},
        {"Path replacement", direct(w.ChangePath), QDialog::Accepted},
        {"Databases folder reset", direct(w.DBPathError), QDialog::Accepted},
        // Delete last: Enter removes the database the other cases use.
        {"Delete", viaButton(index.BitBtnDeleteDB, w.DeleteDB), QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.Answer([](QDialog& d) { Press(&d, Qt::Key_Escape); });
        QDialog* dialog = c.open();
        ASSERT_FALSE(script.Opened.empty());
        EXPECT_EQ(script.Opened.back(), dialog->objectName().toStdString());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);

        const size_t choosers = script.Choosers.size();
        script.Answer([&c](QDialog& d) {
            if (c.beforeEnter) c.beforeEnter(d);
            Press(&d, Qt::Key_Return);
        });
        c.open();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.enterResult);
        // Export and Import go on to their file choosers (answered "cancel", so they stay open).
        const bool chooses = dialog == w.ExportDB || dialog == w.ImportDB;
        EXPECT_EQ(script.Choosers.size(), choosers + (chooses ? 1 : 0));
    }
    EXPECT_EQ(Main().Index->IndexModel->rowCount(), 1);  // "Keys" made by Enter, "Docs" deleted by Enter
    EXPECT_EQ(Main().Index->IndexModel->Rows()[0].NameDatabase, "Keys");
}

// Tab and Shift+Tab leave a list at once: the focused cell stays where it was, and Shift+Tab
// in the result list keeps the selected rows.
TEST_F(KeyboardTest, TabLeavesEveryList) {
    WithDocsDatabase();
    Start();
    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    Type(&Main(), "*.txt");
    RunSearch();  // fills the result list
    IndexTab& index = *Main().Index;
    Main().PageControl1->setCurrentWidget(Main().Index);
    ClickCell(index.VSTIndexDB, 0, 3);
    QTest::mouseClick(index.CheckBoxTreeView, Qt::LeftButton);  // the tree browser shows the database
    ASSERT_TRUE(index.CheckBoxTreeView->isChecked());
    struct Case {
        const char* name;
        QWidget* tab;
        QAbstractItemView* list;
    };
    const Case cases[] = {
        {"search databases", Main().Search, Main().Search->VSTSearchDB},
        {"results", Main().Search, Main().Search->VSTSelectFilesINFO},
        {"index databases", Main().Index, index.VSTIndexDB},
        {"folder tree", Main().Index, index.TreeViewDB},
        {"tree files", Main().Index, index.VSTreeView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main().PageControl1->setCurrentWidget(c.tab);
        QApplication::processEvents();
        ASSERT_GT(c.list->model()->rowCount(), 0);
        const QRect cell =
            c.list->visualRect(c.list->model()->index(0, std::min(1, c.list->model()->columnCount() - 1)));
        QModelIndex current;
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QTest::mouseClick(c.list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            ASSERT_TRUE(c.list->hasFocus());
            current = c.list->currentIndex();
            Press(&Main(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(c.list->hasFocus()) << "key " << key;
            EXPECT_EQ(c.list->currentIndex(), current) << "key " << key;
        }
    }

    ListView* results = Main().Search->VSTSelectFilesINFO;
    Main().PageControl1->setCurrentWidget(Main().Search);
    ClickCell(results, 0, 1);
    ClickCell(results, 1, 1, Qt::ShiftModifier);
    ASSERT_EQ(results->SelectedRowCount(), 2);
    Press(&Main(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(results->hasFocus());
    EXPECT_EQ(results->SelectedRowCount(), 2);
}

TEST_F(KeyboardTest, ShortcutsOfTheMainWindow) {
    WithDocsDatabase();
    Start();
    KeyScript script;
    SearchTab& search = *Main().Search;
    IndexTab& index = *Main().Index;

    // Ctrl+F from the other tab: the query box has the focus and its whole text is selected, so
    // typing replaces it.
    QTest::mouseClick(search.ComboTypeYourSearch->lineEdit(), Qt::LeftButton);
    Type(&Main(), "draft");
    Press(&Main(), Qt::Key_Tab, Qt::ControlModifier);  // to the "Index Menu" tab
    ASSERT_EQ(Main().PageControl1->currentWidget(), Main().Index);
    ClickCell(index.VSTIndexDB, 0, 3);
    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Main().PageControl1->currentWidget(), Main().Search);
    EXPECT_TRUE(search.ComboTypeYourSearch->lineEdit()->hasFocus());
    EXPECT_EQ(search.ComboTypeYourSearch->lineEdit()->selectedText(), "draft");
    Type(&Main(), "report");

    // F5 runs the search for what the box holds, again after the query changed.
    RunSearch();
    EXPECT_EQ(search.ResultModel->rowCount(), 1);
    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    Type(&Main(), "*.txt");
    RunSearch();
    EXPECT_EQ(search.ResultModel->rowCount(), 2);

    // Ctrl+A in the result list selects every row.
    ClickCell(search.VSTSelectFilesINFO, 0, 1);
    ASSERT_EQ(search.VSTSelectFilesINFO->SelectedRowCount(), 1);
    Press(&Main(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(search.VSTSelectFilesINFO->SelectedRowCount(), 2);

    // Delete on the database list opens the Delete dialog; in the query box it deletes a letter.
    script.Answer([](QDialog& d) { Press(&d, Qt::Key_Escape); });
    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    Press(&Main(), Qt::Key_Home);
    Press(&Main(), Qt::Key_Delete);
    EXPECT_EQ(search.ComboTypeYourSearch->currentText(), ".txt");
    EXPECT_TRUE(script.Opened.empty());
    Main().PageControl1->setCurrentWidget(Main().Index);
    ClickCell(index.VSTIndexDB, 0, 3);
    Press(&Main(), Qt::Key_Delete);
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TDeleteDBMain"}));
    EXPECT_EQ(index.IndexModel->rowCount(), 1);  // Escape kept it

    // Ctrl+Q closes the window as its close button does: the settings are written.
    fs::remove(Folder + "marl.ini");
    Press(&Main(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
}

// The mnemonic letter of a caption ("E&xport" gives 'X'), or 0 when it has none.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

// In English, German and Spanish every push button of every window has an Alt+letter of its
// own within its window, and no "&" of a button caption shows in a label or a window title.
TEST_F(KeyboardTest, EveryButtonHasAnAcceleratorOfItsOwnInEveryLanguage) {
    fs::create_directories(Folder + "lang");
    for (const auto& entry : fs::directory_iterator(MARL_BIN_DIR "/lang"))
        if (entry.path().extension() == ".txt")
            fs::copy_file(entry.path(), Folder + "lang/" + entry.path().filename().string());
    WriteText(Folder + "lang/English.txt", "; the built-in English texts\n");
    Start();
    const QRegularExpression mnemonicLike(QStringLiteral("&[^\\s&]"));
    for (const char* language : {"English.txt", "Deutsch.txt", "Espanol.txt"}) {
        SCOPED_TRACE(language);
        test::Choose(Windows().Setup->ComboLanguage, language);
        std::vector<QWidget*> windows{&Main()};
        for (QWidget* dialog : Windows().FontWindows()) windows.push_back(dialog);
        windows.push_back(Windows().Version);
        windows.push_back(Windows().DBPathError);
        for (QWidget* window : windows) {
            SCOPED_TRACE(window->objectName().toStdString());
            std::map<QChar, std::string> letters;
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (button->window() != window) continue;
                const QChar letter = Mnemonic(button->text());
                EXPECT_FALSE(letter.isNull()) << "no accelerator: " << button->text().toStdString();
                if (letter.isNull()) continue;
                const auto [it, added] = letters.emplace(letter, button->text().toStdString());
                EXPECT_TRUE(added) << button->text().toStdString() << " and " << it->second << " share "
                                   << QString(letter).toStdString();
            }
            EXPECT_FALSE(mnemonicLike.match(window->windowTitle()).hasMatch()) << window->windowTitle().toStdString();
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->window() != window) continue;
                EXPECT_FALSE(mnemonicLike.match(label->text()).hasMatch()) << label->text().toStdString();
            }
        }
    }
    // The accelerators act: Alt+the letter of "Index Menu"'s New button opens the New dialog.
    KeyScript script;
    script.Answer([](QDialog& d) { Press(&d, Qt::Key_Escape); });
    Main().PageControl1->setCurrentWidget(Main().Index);
    QApplication::processEvents();
    Press(&Main(), static_cast<Qt::Key>(Mnemonic(Main().Index->BitBtnNewDB->text()).unicode()), Qt::AltModifier);
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TNewDBMain"}));
}

// From the first start to an opened hit and back out, with nothing but keys: create a database
// of a folder, index it, search it, open the hit, quit.
TEST_F(KeyboardTest, KeyboardOnlyWalk) {
    const std::string files = Folder + "files/";
    WriteText(files + "walk-target.txt", "hello\n");
    WriteText(files + "other.dat", "x\n");
    Start();
    KeyScript script;

    Press(&Main(), Qt::Key_Tab, Qt::ControlModifier);  // to the "Index Menu" tab
    ASSERT_EQ(Main().PageControl1->currentWidget(), Main().Index);
    script.Answer([&](QDialog& d) {
        if (d.objectName() == "TIndexNowMain") {
            Press(&d, Qt::Key_Return);  // "index it now?" - Yes
            return;
        }
        Type(&d, "Walk");
        Press(&d, Qt::Key_Tab);
        Type(&d, QString::fromStdString(files));
        Press(&d, Qt::Key_Tab);
        Press(&d, Qt::Key_Return);
    });
    Press(&Main(), Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(script.Opened, (std::vector<std::string>{"TNewDBMain", "TIndexNowMain"}));
    ASSERT_EQ(Main().Index->IndexModel->rowCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppRunState().IndexingActive; }));
    ASSERT_NE(Main().Index->IndexModel->Rows()[0].TotalItems, "0");

    // Indexing again through the button's accelerator.
    Press(&Main(), Qt::Key_I, Qt::AltModifier);  // "&Index"
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppRunState().IndexingActive; }));
    ASSERT_NE(Main().Index->IndexModel->Rows()[0].TotalItems, "0");

    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    Press(&Main(), Qt::Key_A, Qt::AltModifier);  // "&All" databases ticked for the search
    Press(&Main(), Qt::Key_F, Qt::ControlModifier);
    Type(&Main(), "walk-target");
    Press(&Main(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppRunState().SearchingActive; }));
    ListView* results = Main().Search->VSTSelectFilesINFO;
    ASSERT_EQ(results->model()->rowCount(), 1);

    for (int i = 0; i < 40 && !results->hasFocus(); ++i) Press(&Main(), Qt::Key_Tab);
    ASSERT_TRUE(results->hasFocus());
    Press(&Main(), Qt::Key_Home);
    Press(&Main(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened().empty(); }));
    EXPECT_EQ(Opened(), (std::vector<std::string>{files + "walk-target.txt"}));

    Press(&Main(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
    // no notice or error on the way
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TNewDBMain", "TIndexNowMain"}));
}

}  // namespace
}  // namespace marl
