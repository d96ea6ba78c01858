// The database tree browser of the Index tab over index files the real indexer wrote: the
// folder tree of the focused database, the file list of the selected folder, the title click
// that expands and collapses everything, the "On"/"Off" switch, and the cases that show nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "ui/Widgets.h"
#include "core/Catalogue.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "indexer/IndexRun.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"
#include "views/TreeBrowser.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;

constexpr std::size_t kIndexed = 0;  // database rows of the catalogue
constexpr std::size_t kNeverIndexed = 1;

class TreeBrowserGuiTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        // Two included folders, the first one ("zeta") sorting after the second.
        Zeta = Folder + "data/zeta/";
        Alpha = Folder + "data/alpha/";
        for (const char* file :
             {"b.txt", "a.pdf", "noext", ".profile", "Beta/c.txt", "docs/inner.txt", "docs/deep/x.mp3"})
            WriteText(Zeta + file, "zz");
        WriteText(Alpha + " lead/hidden.txt", "x");
        WriteText(Alpha + "song.mp3", "x");

        WriteText(Folder + "databases/Databases.ini",
                  test::CatalogueText({{"Two", "0", false, "0", "-", "0", "aaaaaaaaaaaaa"},
                                       {"Never", "0", false, "0", "-", "0", "bbbbbbbbbbbbb"}}));
        m_app = std::make_unique<MarlApp>(Folder);
        Main().resize(1200, 700);
        Main().show();
        Main().PageControl1->setCurrentIndex(1);
        QApplication::processEvents();

        // Index the first database with the real index run.
        std::vector<DatabaseEntry>& rows = Tab().IndexModel->Rows();
        rows[kIndexed].Include = Zeta + "[///]" + Alpha + "[///]";
        std::vector<SearchDbRow> searchRows;
        IndexProgress progress;
        IndexEnvironment env{Main().State().Folders.Databases, AppRunState(), progress, [] {}, LocaleFormats{}};
        const IndexRunResult run =
            IndexRun(rows, searchRows, env, [](const DatabaseEntry& row) { return row.NameDatabase == "Two"; });
        ASSERT_EQ(run.Indexed, std::vector<std::size_t>{kIndexed});
        ASSERT_TRUE(FileExists(env.DatabasesFolder + rows[kIndexed].RealName + ".dbt"));
    }

    TMarlMain& Main() { return m_app->Main(); }
    IndexTab& Tab() { return *Main().Index; }
    QTreeWidget* Tree() { return Tab().TreeViewDB; }
    ResultListModel* Files() { return Tab().TreeFilesModel; }

    void Focus(std::size_t row) {
        Tab().VSTIndexDB->setCurrentIndex(Tab().IndexModel->index(static_cast<int>(row), 3));
        QApplication::processEvents();
    }
    // A person's click on a row of the database list (on its "Database" cell).
    void ClickRow(std::size_t row) {
        ListView* list = Tab().VSTIndexDB;
        const QRect cell = list->visualRect(Tab().IndexModel->index(static_cast<int>(row), 3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void SwitchPreview(bool on) {
        Tab().CheckBoxTreeView->setChecked(on);
        QApplication::processEvents();
    }
    std::vector<std::string> TopCaptions() {
        std::vector<std::string> captions;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            captions.push_back(Tree()->topLevelItem(i)->text(0).toStdString());
        return captions;
    }
    // "name|extension" of every file-list row, top to bottom.
    std::vector<std::string> FileRows() {
        std::vector<std::string> rows;
        for (int r = 0; r < Files()->rowCount(); ++r)
            rows.push_back(ResultText(Files()->Row(r), ResultField::Name) + "|" +
                           ResultText(Files()->Row(r), ResultField::Extension));
        return rows;
    }
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& caption) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == caption) return parent->child(i);
        return nullptr;
    }
    // Every node that has children, expanded (true) or collapsed (false)?
    bool AllBranches(bool expanded) {
        bool all = true;
        std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
            if (item->childCount() > 0 && item->isExpanded() != expanded) all = false;
            for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) visit(Tree()->topLevelItem(i));
        return all;
    }

    std::string Zeta, Alpha;
    std::unique_ptr<MarlApp> m_app;
};

TEST_F(TreeBrowserGuiTest, TwoIncludedFoldersGiveTwoSortedNodesAndTheFirstIncludedIsOpened) {
    SwitchPreview(true);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0) << "no database focused yet";
    Focus(kIndexed);

    EXPECT_EQ(TopCaptions(), (std::vector<std::string>{Alpha, Zeta}));
    EXPECT_TRUE(FileExists(Main().State().Folders.Databases + "tree.txt"));
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* zeta = Tree()->topLevelItem(1);
    EXPECT_TRUE(zeta->isExpanded());
    EXPECT_FALSE(Tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(Tree()->currentItem(), zeta);
    EXPECT_TRUE(zeta->isSelected());
    EXPECT_EQ(zeta->icon(0).cacheKey(), ListIcon(0).cacheKey());
    // Children by caption, ASCII case ignored.
    ASSERT_EQ(zeta->childCount(), 2);
    EXPECT_EQ(zeta->child(0)->text(0), "Beta");
    EXPECT_EQ(zeta->child(1)->text(0), "docs");

    // Its entries: folders first, then by extension, names without one last.
    const std::vector<std::string> rows = FileRows();
    ASSERT_EQ(rows.size(), 6u);
    // Rows of one extension keep the folder file's order, which the disk decides.
    std::vector<std::string> folders(rows.begin(), rows.begin() + 2);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Beta| Folder", "docs| Folder"}));
    EXPECT_EQ(rows[2], "a.pdf|.pdf");
    EXPECT_EQ(rows[3], "b.txt|.txt");
    EXPECT_EQ(rows[4].substr(rows[4].find('|')), "|");
    EXPECT_EQ(rows[5].substr(rows[5].find('|')), "|");
    EXPECT_EQ(ResultText(Files()->Row(2), ResultField::Folder), Zeta);
    EXPECT_EQ(ResultText(Files()->Row(2), ResultField::Database), "Two");
    EXPECT_EQ(ResultText(Files()->Row(2), ResultField::Size), "2 Bytes");
    EXPECT_TRUE(Files()->data(Files()->index(2, 0), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(Files()->IconIndex(2), 23);  // the tree list shows icons whatever the option says
    Main().SetShowIcons(false);
    EXPECT_EQ(Files()->IconIndex(2), 23);

    // A deeper folder lists its own entries.
    ASSERT_NE(Child(zeta, "docs"), nullptr);
    Tree()->setCurrentItem(Child(zeta, "docs"));
    EXPECT_EQ(FileRows(), (std::vector<std::string>{"deep| Folder", "inner.txt|.txt"}));
    EXPECT_EQ(ResultText(Files()->Row(0), ResultField::Folder), Zeta + "docs/");
}

TEST_F(TreeBrowserGuiTest, TitleClickExpandsEverythingThenCollapsesEverything) {
    SwitchPreview(true);
    Focus(kIndexed);
    EXPECT_FALSE(Main().TreeBrowse->ExpandToggle());
    QTest::mouseClick(Tab().PanelDBTree, Qt::LeftButton);
    EXPECT_TRUE(AllBranches(true));
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* docs = Child(Tree()->topLevelItem(1), "docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->isExpanded());
    EXPECT_NE(Child(docs, "deep"), nullptr);
    QTest::mouseClick(Tab().PanelDBTree, Qt::LeftButton);
    EXPECT_TRUE(AllBranches(false));
    // A new build starts with "expand" again.
    QTest::mouseClick(Tab().PanelDBTree, Qt::LeftButton);
    Focus(kNeverIndexed);
    Focus(kIndexed);
    EXPECT_FALSE(Main().TreeBrowse->ExpandToggle());
}

TEST_F(TreeBrowserGuiTest, AFolderWithALeadingBlankListsNothing) {
    SwitchPreview(true);
    Focus(kIndexed);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* alpha = Tree()->topLevelItem(0);
    ASSERT_EQ(alpha->childCount(), 1);
    EXPECT_EQ(alpha->child(0)->text(0), "lead");  // shown without its blank
    Tree()->setCurrentItem(alpha);
    EXPECT_EQ(FileRows(), (std::vector<std::string>{" lead| Folder", "song.mp3|.mp3"}));
    Tree()->setCurrentItem(alpha->child(0));
    EXPECT_TRUE(FileRows().empty());  // its path is not the one the folder file holds
}

TEST_F(TreeBrowserGuiTest, NothingIsShownForANeverIndexedOrABusyDatabase) {
    SwitchPreview(true);
    Focus(kIndexed);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    Focus(kNeverIndexed);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Files()->rowCount(), 0);

    Focus(kIndexed);
    ASSERT_GT(Files()->rowCount(), 0);
    // An index run writing this database: the half-written index is not shown.
    AppRunState().IndexingActive = true;
    AppRunState().CurrentRealName = Tab().IndexModel->Rows()[kIndexed].RealName;
    Focus(kNeverIndexed);
    Focus(kIndexed);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Files()->rowCount(), 0);
    AppRunState() = RunState{};
}

TEST_F(TreeBrowserGuiTest, WithThePreviewOffNothingChangesUntilItIsSwitchedOn) {
    Focus(kIndexed);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    SwitchPreview(true);  // shows the focused database
    EXPECT_EQ(Tab().CheckBoxTreeView->text(), "On");
    EXPECT_EQ(TopCaptions(), (std::vector<std::string>{Alpha, Zeta}));
    SwitchPreview(false);
    EXPECT_EQ(Tab().CheckBoxTreeView->text(), "Off");
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Files()->rowCount(), 0);
    Focus(kNeverIndexed);
    Focus(kIndexed);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    SwitchPreview(true);
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_GT(Files()->rowCount(), 0);
}

TEST_F(TreeBrowserGuiTest, TheFirstClickOnARowShowsItsTreeAfterStartUpAndAfterTheSetupDialog) {
    // A fresh start with the preview switched on in the settings: no row is selected yet.
    m_app.reset();
    WriteText(Folder + "marl.ini", "00001000:t\n");
    m_app = std::make_unique<MarlApp>(Folder);
    Main().resize(1200, 700);
    Main().show();
    QTabBar* tabs = Main().PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(Tab().CheckBoxTreeView->isChecked());
    ASSERT_FALSE(Tab().VSTIndexDB->selectionModel()->hasSelection());

    ClickRow(kIndexed);
    EXPECT_EQ(TopCaptions(), (std::vector<std::string>{Alpha, Zeta}));
    EXPECT_EQ(Files()->rowCount(), 6);
    // The keyboard moves the focus and the browser follows.
    QTest::keyClick(Tab().VSTIndexDB, Qt::Key_Down);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    QTest::keyClick(Tab().VSTIndexDB, Qt::Key_Up);
    EXPECT_EQ(TopCaptions(), (std::vector<std::string>{Alpha, Zeta}));
    ClickRow(kNeverIndexed);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);

    // Closing the setup dialog reads the catalogue again, which leaves no row selected.
    {
        test::DialogRecorder dialogs;
        QTest::mouseClick(Main().StaticTextSetup, Qt::LeftButton);
        ASSERT_EQ(dialogs.Opened, std::vector<std::string>{"TSetupMain"});
    }
    ASSERT_FALSE(Tab().VSTIndexDB->selectionModel()->hasSelection());
    ClickRow(kIndexed);
    EXPECT_EQ(TopCaptions(), (std::vector<std::string>{Alpha, Zeta}));
    EXPECT_EQ(Files()->rowCount(), 6);
}

}  // namespace
}  // namespace marl
