// The program as a desktop program: a window that stays reachable without a tray, a second start
// that brings the running window to the front (real processes of the real program), the way back
// to English, the guidance of a first start, and the icon theme's icons by file type.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/FirstStartHint.h"
#include "app/HelpTab.h"
#include "app/IndexTab.h"
#include "app/InstanceServer.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/SingleInstance.h"
#include "app/TMarlMain.h"
#include "core/ProgramFolders.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/TSetupMain.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"
#include "views/TypeIconIndex.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::CatalogueText;
using test::TestDb;
using test::ModalScript;
using test::WriteText;

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Types into a box as a user does: click, select what is there, type.
void TypeInto(QWidget* box, const QString& text) {
    Click(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

class DesktopTest : public test::ProgramFolderTest {
protected:
    void Start() {
        m_app = std::make_unique<MarlApp>(Folder);
        Main().show();
        QApplication::processEvents();
    }
    TMarlMain& Main() { return m_app->Main(); }
    // One indexed database "Docs" holding the given entries of one folder ("name type").
    void WriteIndexedDatabase(const std::vector<std::pair<std::string, char>>& entries, bool ticked) {
        TestDb db{"Docs", std::to_string(entries.size()), ticked};
        WriteText(Folder + "databases/Databases.ini", CatalogueText({db}));
        WriteText(Folder + "databases/abcdefghijklm.prt", "0[///]/data/\n");
        std::string dbt = ";Databases - NOT EDIT - v.2020\n";
        for (const auto& [name, type] : entries)
            dbt += "0[///]" + name + "[///]" + std::string(1, type) + "[///]10[///]1600000000\n";
        WriteText(Folder + "databases/abcdefghijklm.dbt", dbt);
        // The search list's ticks come from the settings.
        WriteText(Folder + "marl.ini", std::string("00000700:") + (ticked ? "t" : "f") + "\n");
    }

    std::unique_ptr<MarlApp> m_app;
};

// --- No dead ends ----------------------------------------------------------------------------

TEST_F(DesktopTest, MinimizingHidesIntoTheTrayOnlyWhereATrayExists) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        Start();
        Main().SystemTrayAvailable = [tray] { return tray; };
        Main().showMinimized();
        QApplication::processEvents();
        EXPECT_TRUE(Main().isMinimized());
        // Without a tray the window stays on the task bar: still shown, only minimized.
        EXPECT_EQ(Main().isVisible(), !tray);
        EXPECT_EQ(Main().TrayIcon->isVisible(), tray);
        m_app.reset();
    }
}

TEST(InstanceServerNameTest, OnePerLockFileAndUserInThePrivateRuntimeFolder) {
    const std::string root = (fs::temp_directory_path() / ("marlname-" + std::to_string(::getpid()))).string();
    fs::create_directories(root + "/portable");
    fs::create_directories(root + "/other");
    fs::create_directory_symlink(root + "/portable", root + "/link");
    const std::string lock = root + "/portable/marlfind.lock";
    WriteText(lock, "");
    const std::string name = InstanceServerName(lock, 1000, "/run/user/1000");
    EXPECT_EQ(name.rfind("/run/user/1000/marlfind-1000-", 0), 0u) << name;
    EXPECT_EQ(InstanceServerName(lock, 1000, "/run/user/1000/"), name);
    // Reached through a link, the same program folder answers under the same name.
    EXPECT_EQ(InstanceServerName(root + "/link/marlfind.lock", 1000, "/run/user/1000"), name);
    EXPECT_NE(InstanceServerName(root + "/other/marlfind.lock", 1000, "/run/user/1000"), name);
    EXPECT_NE(InstanceServerName(lock, 1001, "/run/user/1000"), name);
    // No runtime folder, or one too long for a socket address: the temporary folder.
    EXPECT_EQ(InstanceServerName(lock, 1000, "").rfind("/tmp/marlfind-1000-", 0), 0u);
    EXPECT_EQ(InstanceServerName(lock, 1000, "/" + std::string(120, 'r')).rfind("/tmp/", 0), 0u);
    fs::remove_all(root);
}

// Leaves a socket file at `path` that nobody listens on, as a crashed instance does.
void PlantStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

TEST_F(DesktopTest, ASecondStartBringsTheRunningWindowToTheFrontAndEnds) {
    fs::copy_file(std::string(MARL_BIN_DIR) + "/marlfind", Folder + "marlfind");
    // The first instance in this process, as main() makes it: the lock, the window, the socket.
    const ProgramFolders folders = ChooseProgramFolders(Folder, ProcessFolderEnvironment());
    InstanceLock lock(folders.LockFile);
    ASSERT_TRUE(lock.Acquired());
    const std::string name = InstanceServerName(folders.LockFile, ::getuid(), ProcessFolderEnvironment().RuntimeDir);
    fs::remove(name);
    PlantStaleSocket(name);
    m_app = std::make_unique<MarlApp>(folders);
    InstanceServer server(name);
    QObject::connect(&server, &InstanceServer::raiseRequested, &Main(), [this] { Main().BringToFront(); });
    ASSERT_TRUE(server.Listen());
    Main().show();
    QApplication::processEvents();

    const auto secondStart = [this] {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QString::fromStdString(Folder + "marlfind"), {});
        EXPECT_TRUE(second.waitForStarted(30000));
        // This process answers the second one from its event loop meanwhile.
        QDeadlineTimer limit(60000);
        while (second.state() != QProcess::NotRunning && !limit.hasExpired()) {
            QApplication::processEvents();
            second.waitForFinished(20);
        }
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    };

    // Minimized on a desktop without a tray.
    Main().SystemTrayAvailable = [] { return false; };
    Main().showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(Main().isMinimized());
    secondStart();
    QApplication::processEvents();
    EXPECT_FALSE(Main().isMinimized());
    EXPECT_TRUE(Main().isVisible());

    // Hidden in the tray.
    Main().SystemTrayAvailable = [] { return true; };
    Main().showMinimized();
    QApplication::processEvents();
    ASSERT_FALSE(Main().isVisible());
    secondStart();
    QApplication::processEvents();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_FALSE(Main().TrayIcon->isVisible());
    // The second start ran none of the start-up: the first instance's files are as they were.
    EXPECT_FALSE(fs::exists(Folder + "marl.ini"));
}

TEST_F(DesktopTest, EnglishIsOfferedAndBringsBackEveryEnglishTextAfterGerman) {
    WriteText(Folder + "lang/Deutsch.txt",
              "vCap0010=\"Suche\"\nvCap0020=\"Indexmenü\"\nvCap0100=\"Suchen\"\nvCap0600=\"Treffer:\"\n");
    Start();
    TSetupMain& setup = *m_app->Windows().Setup;
    QComboBox* box = setup.ComboLanguage;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "English");
    EXPECT_EQ(box->itemText(1), "Deutsch.txt");
    EXPECT_EQ(box->currentIndex(), 0);  // the built-in texts are in use

    ModalScript modals;
    std::vector<QString> tabs;
    modals.Actions["TSetupMain"] = [&](QDialog&) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        tabs.push_back(Main().PageControl1->tabText(0));
        QTest::keyClick(box, Qt::Key_Home);
        tabs.push_back(Main().PageControl1->tabText(0));
    };
    Click(Main().StaticTextSetup);
    ASSERT_EQ(modals.Opened, std::vector<std::string>{"TSetupMain"});
    EXPECT_EQ(tabs, (std::vector<QString>{"Suche", "Search"}));
    for (const std::string& key : AllTextKeys()) EXPECT_EQ(UiText(key), EnglishText(key)) << key;
    EXPECT_EQ(Main().Search->BitBtnSearch->text(), "&Search");
    EXPECT_EQ(Main().Search->PanelFoundFiles->text(), " Found: ");
    EXPECT_EQ(box->currentText(), "English");
    // The choice is stored as the built-in language, which the next start keeps.
    Main().close();
    EXPECT_NE(test::ReadText(Folder + "marl.ini").find("\n00000010:Default\n"), std::string::npos);
}

// --- A first start that guides ---------------------------------------------------------------

TEST_F(DesktopTest, TheSearchTabShowsHowToBeginUntilADatabaseIsIndexed) {
    struct Case {
        const char* What;
        std::string Catalogue;
        bool Hint;
    };
    const Case cases[] = {
        {"no database", "", true},
        {"none indexed", CatalogueText({{"Docs", "0"}}), true},
        {"one indexed", CatalogueText({{"Docs", "3"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Folder + "databases");
        if (!c.Catalogue.empty()) WriteText(Folder + "databases/Databases.ini", c.Catalogue);
        Start();
        const auto* hint = Main().Search->VSTSelectFilesINFO->viewport()->findChild<QLabel*>("LabelFirstStart");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->isVisible(), c.Hint);
        EXPECT_EQ(hint->text().toStdString(), UiText("vCap9600"));
        m_app.reset();
    }
}

TEST_F(DesktopTest, ASearchThatCouldSearchNothingSaysWhy) {
    struct Case {
        const char* What;
        std::function<void()> Prepare;
        std::vector<std::string> Texts;  // of the notices shown
    };
    const Case cases[] = {
        {"no database", [] {}, {UiText("vCap9602")}},
        {"none indexed",
         [this] {
             WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Docs", "0", true}}));
         },
         {UiText("vCap9603")}},
        {"none ticked",
         [this] {
             WriteIndexedDatabase({{"a.txt", 'a'}}, false);
         },
         {UiText("vCap9604")}},
        {"one ticked",
         [this] {
             WriteIndexedDatabase({{"a.txt", 'a'}}, true);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Folder + "databases");
        fs::remove(Folder + "marl.ini");
        c.Prepare();
        Start();
        test::DialogRecorder notices;
        TypeInto(Main().Search->ComboTypeYourSearch, "*.txt");
        QTest::keyClick(Main().Search->ComboTypeYourSearch, Qt::Key_Return);
        EXPECT_EQ(notices.Opened, std::vector<std::string>(c.Texts.size(), "TNothingSearchedMain"));
        EXPECT_EQ(notices.Texts, c.Texts);
        EXPECT_EQ(Main().Search->ResultModel->rowCount(), c.Texts.empty() ? 1 : 0);
        EXPECT_EQ(Main().Search->BitBtnSearch->text(), "&Search");
        m_app.reset();
    }
}

TEST_F(DesktopTest, TheQueryBoxShowsAPlaceholderThatTypingReplaces) {
    WriteText(Folder + "lang/de.txt", "vCap0060=\"Suchbegriff eingeben\"\n");
    Start();
    QComboBox* query = Main().Search->ComboTypeYourSearch;
    EXPECT_EQ(query->currentText(), "");
    EXPECT_EQ(query->lineEdit()->placeholderText(), "Type Your Search");
    TypeInto(query, "*.pdf");
    EXPECT_EQ(query->currentText(), "*.pdf");
    ModalScript modals;
    modals.Actions["TSetupMain"] = [this](QDialog&) {
        QComboBox* box = m_app->Windows().Setup->ComboLanguage;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
    };
    Click(Main().StaticTextSetup);
    EXPECT_EQ(query->lineEdit()->placeholderText(), "Suchbegriff eingeben");
    EXPECT_EQ(query->currentText(), "*.pdf");
}

// The New dialog filled in by keys and clicks; `answer` answers the offer to index it.
void CreateDatabase(TMarlMain& main, ModalScript& modals, const std::string& folder,
                    std::function<void(QMessageBox&)> answer) {
    modals.Actions["TNewDBMain"] = [folder](QDialog& dialog) {
        auto& d = static_cast<TNewDBMain&>(dialog);
        QTest::keyClicks(d.EditDBTitle, "Fresh");
        Click(d.MemoInclFolder);
        QTest::keyClicks(d.MemoInclFolder, QString::fromStdString(folder));
        Click(d.BitBtnOk);
    };
    modals.Actions["TIndexNowMain"] = [answer](QDialog& dialog) { answer(static_cast<QMessageBox&>(dialog)); };
    Click(main.Index->BitBtnNewDB);
}

TEST_F(DesktopTest, ADatabaseJustCreatedIsOfferedForIndexing) {
    WriteText(Folder + "data/one.txt", "1");
    WriteText(Folder + "data/two.txt", "2");
    // A ticked database that was never indexed: "Yes" indexes the new one only.
    WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Old", "0", true}}));
    struct Case {
        const char* What;
        std::function<void(QMessageBox&)> Answer;
        bool Indexed;
    };
    const Case cases[] = {
        {"Yes clicked", [](QMessageBox& box) { Click(box.button(QMessageBox::Yes)); }, true},
        {"Enter on the default button", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Start();
        ModalScript modals;
        CreateDatabase(Main(), modals, Folder + "data", c.Answer);
        ASSERT_EQ(modals.Opened, (std::vector<std::string>{"TNewDBMain", "TIndexNowMain"}));
        EXPECT_EQ(modals.Texts[1], UiText("vCap9606"));
        const std::vector<DatabaseEntry>& rows = Main().Index->IndexModel->Rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].TimeIndex, "-");  // the other ticked database was left alone
        EXPECT_EQ(rows[1].NameDatabase, "Fresh");
        EXPECT_EQ(rows[1].TimeIndex != "-", c.Indexed);
        EXPECT_EQ(rows[1].TotalItems != "0", c.Indexed);
        EXPECT_EQ(Main().Search->SearchDbModel->Rows().size(), c.Indexed ? 1u : 0u);
        EXPECT_EQ(Main().SearchHint->isVisible(), !c.Indexed);
        m_app.reset();
        fs::remove(Folder + "databases/Databases.ini");
        WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Old", "0", true}}));
    }
}

// --- Linux words for Linux things -----------------------------------------------------------

QColor IconColor(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(8, 8);
}

// A small icon theme of single-colour icons, made on disk for the test and used while it lives.
class TestIconTheme {
public:
    explicit TestIconTheme(const std::string& root) : m_root(root) {
        m_paths = QIcon::themeSearchPaths();
        m_name = QIcon::themeName();
        WriteText(root + "marltest/index.theme",
                  "[Icon Theme]\nName=marltest\nDirectories=16x16/mimetypes,16x16/places\n\n"
                  "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n\n"
                  "[16x16/places]\nSize=16\nContext=Places\nType=Fixed\n");
        Write("16x16/mimetypes/image-jpeg.png", Qt::red);
        Write("16x16/mimetypes/text-x-generic.png", Qt::green);  // text/plain has only the generic one
        Write("16x16/places/folder.png", Qt::blue);
        QIcon::setThemeSearchPaths({QString::fromStdString(root)});
        QIcon::setThemeName("marltest");
    }
    ~TestIconTheme() {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }

private:
    void Write(const std::string& file, Qt::GlobalColor color) {
        fs::create_directories(fs::path(m_root + "marltest/" + file).parent_path());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(QString::fromStdString(m_root + "marltest/" + file)));
    }
    std::string m_root;
    QStringList m_paths;
    QString m_name;
};

TEST_F(DesktopTest, TheOriginalIconsOptionShowsTheThemeIconOfEachFileType) {
    TestIconTheme theme(Folder + "icons/");
    WriteIndexedDatabase({{"a.jpg", 'a'},
                          {"b.JPEG", 'a'},
                          {"c.jpe", 'A'},
                          {"notes.txt", 'a'},
                          {"pics", 'f'},
                          {"data.qqqzzz", 'a'},
                          {"README", 'a'}},
                         true);
    Start();
    SearchTab& search = *Main().Search;
    TypeInto(search.ComboTypeYourSearch, "*");
    QTest::keyClick(search.ComboTypeYourSearch, Qt::Key_Return);
    ResultListModel& model = *search.ResultModel;
    ASSERT_EQ(model.rowCount(), 7);

    // The option is switched on in the setup dialog, as a user does.
    TSetupMain& setup = *m_app->Windows().Setup;
    EXPECT_EQ(setup.CheckBoxOriginalFiles->text().toStdString(), UiText("vCap9610"));
    ModalScript modals;
    modals.Actions["TSetupMain"] = [&](QDialog&) {
        QTest::mouseClick(setup.CheckBoxOriginalFiles, Qt::LeftButton, {},
                          QPoint(6, setup.CheckBoxOriginalFiles->height() / 2));
    };
    Click(Main().StaticTextSetup);
    ASSERT_TRUE(m_app->State().Options.OriginalIcons);

    std::map<std::string, QIcon> icons;
    for (int r = 0; r < model.rowCount(); ++r) {
        icons[model.Row(r).Name] = model.data(model.index(r, 0), Qt::DecorationRole).value<QIcon>();
        if (model.Row(r).Name == "b.JPEG") {
            EXPECT_EQ(model.ThemeIcons().MimeTypeName(model.Row(r)), "image/jpeg");
        }
    }
    // One icon object per MIME type: the three JPEG names share the theme's image-jpeg icon.
    EXPECT_EQ(icons["a.jpg"].cacheKey(), icons["b.JPEG"].cacheKey());
    EXPECT_EQ(icons["a.jpg"].cacheKey(), icons["c.jpe"].cacheKey());
    EXPECT_EQ(IconColor(icons["a.jpg"]), QColor(Qt::red));
    EXPECT_EQ(IconColor(icons["notes.txt"]), QColor(Qt::green));  // the generic icon of text/plain
    EXPECT_EQ(IconColor(icons["pics"]), QColor(Qt::blue));
    // A type the theme has no icon for, and a name without an extension, keep the list's own icon.
    EXPECT_EQ(icons["data.qqqzzz"].cacheKey(), ListIcon(kIconFile).cacheKey());
    EXPECT_EQ(icons["README"].cacheKey(), ListIcon(kIconFile).cacheKey());

    // The icons were read when the rows arrived: painting needs no theme file any more.
    fs::remove_all(Folder + "icons");
    QIcon::setThemeName("marltest");  // drops the theme loader's own cache
    Main().Search->VSTSelectFilesINFO->grab();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.Row(r).Name == "a.jpg") {
            EXPECT_EQ(IconColor(model.data(model.index(r, 0), Qt::DecorationRole).value<QIcon>()), QColor(Qt::red));
        }
    }

    // Switched off again, the list's own set is back.
    modals.Actions["TSetupMain"] = [&](QDialog&) {
        QTest::mouseClick(setup.CheckBoxOriginalFiles, Qt::LeftButton, {},
                          QPoint(6, setup.CheckBoxOriginalFiles->height() / 2));
    };
    Click(Main().StaticTextSetup);
    for (int r = 0; r < model.rowCount(); ++r) {
        EXPECT_EQ(model.data(model.index(r, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
                  ListIcon(model.IconIndex(r)).cacheKey())
            << model.Row(r).Name;
    }
}

TEST_F(DesktopTest, TheLanguageNoteNamesTheLanguageFolderAsOnDisk) {
    Start();
    const std::string folder = m_app->State().Folders.Lang.front();
    ASSERT_EQ(folder, Folder + "lang/");
    const std::string note = "You can add or modify the language of Marl. The language files are inside the folder \"" +
                             Folder + "lang\". The files are Unicode UTF8 Text";
    EXPECT_EQ(Main().Help->PanelTextUnicode->text().toStdString(), note);
    EXPECT_EQ(m_app->Windows().Setup->PanelTranslateUTF8->text().toStdString(), note);
    EXPECT_EQ(Main().TrayIcon->toolTip(), "Marl");
}

}  // namespace
}  // namespace marl
