// The window and other programs sharing one databases folder: what the companion writes while
// the window runs is never lost by the window's own writes, the window takes it in keeping the
// user's check marks and selection, and a damaged catalogue is shown but never written back.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "cli/CliTestSupport.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TNewDBMain.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

class CatalogueSyncTest : public test::ProgramFolderTest {
protected:
    void Start(const std::vector<test::TestDb>& dbs) {
        test::WriteText(Db() + "Databases.ini", test::CatalogueText(dbs));
        m_app = std::make_unique<MarlApp>(Folder);
        Main().resize(1000, 600);
        Main().show();
        OpenIndexTab();
    }
    // A click on the "Index Menu" tab, as a person opens it.
    void OpenIndexTab() {
        QTabBar* bar = Main().PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        ASSERT_EQ(Main().PageControl1->currentIndex(), 1);
    }
    std::string Db() const { return Folder + "databases/"; }
    TMarlMain& Main() { return m_app->Main(); }
    std::vector<DatabaseEntry>& Rows() { return Main().Index->IndexModel->Rows(); }
    std::vector<std::string> Titles(const std::vector<DatabaseEntry>& rows) {
        std::vector<std::string> out;
        for (const DatabaseEntry& r : rows) out.push_back(r.NameDatabase);
        return out;
    }
    std::vector<DatabaseEntry> OnDisk() {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        ReadDataBases(Db(), rows, search);
        return rows;
    }
    testing::ProcessResult Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {testing::CliPath(), "--databases", Db()};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::RunProcess(argv, Folder);
    }
    // A left click on the cell of `row` in the database list, as a person selects a row.
    void ClickRow(int row) {
        ListView* list = Main().Index->VSTIndexDB;
        const QRect cell = list->visualRect(list->model()->index(row, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    void ClickCheck(int row) {
        ListView* list = Main().Index->VSTIndexDB;
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    std::vector<int> SelectedRows() {
        std::vector<int> out;
        for (const auto& [first, last] : Main().Index->VSTIndexDB->SelectedRowSpans())
            for (int r = first; r <= last; ++r) out.push_back(r);
        return out;
    }

    std::unique_ptr<MarlApp> m_app;
};

// The companion creates a database while the window shows the list; the window's next
// catalogue write (a new database through its own dialog) keeps it, and the list shows both,
// with the user's selection and check marks as they were.
TEST_F(CatalogueSyncTest, ARowTheCompanionAddsSurvivesTheWindowsWrite) {
    Start({{"one", "0", false, "0", "-", "0", "aaaaaaaaaaaaa"}, {"two", "0", false, "0", "-", "0", "bbbbbbbbbbbbb"}});
    ClickRow(1);
    ClickCheck(0);
    ASSERT_EQ(SelectedRows(), std::vector<int>{1});
    ASSERT_TRUE(Rows()[0].Active);

    fs::create_directories(Folder + "data");
    const testing::ProcessResult made = Cli({"create", "--title", "three", "--include", Folder + "data"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;

    test::DialogRecorder answers;  // the New dialog is accepted with nothing typed: no row
    QTest::mouseClick(Main().Index->BitBtnNewDB, Qt::LeftButton);
    EXPECT_EQ(Titles(Rows()), (std::vector<std::string>{"one", "two", "three"})) << "taken in before the dialog";
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
    EXPECT_TRUE(Rows()[0].Active);
    EXPECT_FALSE(Rows()[1].Active);

    // The window writes (a check mark travels with every write) and the companion's row stays.
    Main().WriteDataBases();
    const std::vector<DatabaseEntry> disk = OnDisk();
    EXPECT_EQ(Titles(disk), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(disk[0].Active);
}

// Ten companions create databases and another indexes while the window writes its own change:
// every row is in the file afterwards and the window shows the same rows.
TEST_F(CatalogueSyncTest, ManyWritersAtOnceLoseNoRow) {
    fs::create_directories(Folder + "data/sub");
    test::WriteText(Folder + "data/sub/file.txt", "x");
    ASSERT_EQ(Cli({"create", "--title", "one", "--include", Folder + "data"}).ExitCode, 0);
    m_app = std::make_unique<MarlApp>(Folder);
    ASSERT_EQ(Rows().size(), 1u);
    std::vector<std::pair<pid_t, std::string>> children;  // process and its error output
    for (int i = 0; i < 10; ++i) {
        const std::string err = Folder + "err" + std::to_string(i) + ".txt";
        children.emplace_back(testing::SpawnProcess({testing::CliPath(), "--databases", Db(), "create", "--title",
                                                     "c" + std::to_string(i), "--include", Folder + "data"},
                                                    "/dev/null", err),
                              err);
    }
    children.emplace_back(testing::SpawnProcess({testing::CliPath(), "--databases", Db(), "index", "one"}, "/dev/null",
                                                Folder + "err-index.txt"),
                          Folder + "err-index.txt");
    for (int k = 0; k < 5; ++k) {
        Main().WriteDataBases();
        QTest::qWait(5);
    }
    // A create that meets the index run's marker is refused, says so and adds nothing; every
    // create that reported success must have its row.
    size_t created = 0;
    for (const auto& [pid, err] : children) {
        const int code = testing::WaitExitCode(pid);
        const std::string said = ReadFileBytes(err);
        if (code == 0) {
            created += err.find("err-index") == std::string::npos;
        } else {
            EXPECT_NE(said.find("Please, Stop Index"), std::string::npos) << said;
            EXPECT_EQ(err.find("err-index"), std::string::npos) << "the index run itself failed: " << said;
        }
    }
    Main().RefreshCatalogue();

    std::set<std::string> titles;
    for (const DatabaseEntry& r : OnDisk()) titles.insert(r.NameDatabase);
    EXPECT_EQ(titles.size(), 1 + created);
    EXPECT_GT(created, 0u);
    EXPECT_EQ(OnDisk()[0].TotalItems, "2") << "the companion's index result is kept";
    EXPECT_EQ(Rows()[0].TotalItems, "2");
    std::set<std::string> shown;
    for (const DatabaseEntry& r : Rows()) shown.insert(r.NameDatabase);
    EXPECT_EQ(shown, titles);
}

// A damaged catalogue: the window shows the rows before the damage, says what is wrong, and
// no later action writes the file; a copy of it is kept beside it.
TEST_F(CatalogueSyncTest, ADamagedCatalogueIsShownButNeverWritten) {
    std::string text = test::CatalogueText({{"one", "0", true, "0", "-", "0", "aaaaaaaaaaaaa"},
                                            {"two", "0", false, "0", "-", "0", "bbbbbbbbbbbbb"}});
    text.replace(text.rfind("TotalItems:0"), 12, "TotalItems:?");
    test::WriteText(Db() + "Databases.ini", text);
    test::DialogRecorder dialogs;
    m_app = std::make_unique<MarlApp>(Folder);
    Main().show();
    QApplication::processEvents();
    EXPECT_EQ(Titles(Rows()), std::vector<std::string>{"one"});
    ASSERT_FALSE(dialogs.Opened.empty());
    EXPECT_EQ(dialogs.Opened.front(), "ErrorDialog");

    OpenIndexTab();
    QTest::mouseClick(Main().Index->BitBtnIndexDB, Qt::LeftButton);
    QTest::mouseClick(Main().Index->BitBtnNewDB, Qt::LeftButton);
    EXPECT_EQ(test::ReadText(Db() + "Databases.ini"), text);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(Db()))
        copies += e.path().filename().string().rfind("Databases.ini.damaged-", 0) == 0;
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace marl
