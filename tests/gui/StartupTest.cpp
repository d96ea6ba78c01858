// Start-up, shutdown and settings persistence of the real program classes in a temporary
// program folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "core/RunMarker.h"
#include "dbadmin/DatabaseListModel.h"
#include "settings/SettingsFile.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::CatalogueText;
using test::TestDb;
using test::DialogRecorder;
using test::ReadText;
using test::WriteText;

// Each test builds MarlApp directly over the temporary program folder that ProgramFolderTest
// provides.
class StartupTest : public test::ProgramFolderTest {
protected:
    // The marker an older program left when it was killed before the machine last started.
    static void WriteStaleMarker(const std::string& dbFolder) {
        WriteText(dbFolder + "semaphore", "\n");
        // Twenty years (24*365*20 hours) before now lies before any machine start, so the marker
        // counts as stale whatever the test machine's uptime.
        fs::last_write_time(dbFolder + "semaphore", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
    }

    std::vector<std::string> SearchNames(MarlApp& app) {
        std::vector<std::string> names;
        for (const SearchDbRow& row : app.Main().Search->SearchDbModel->Rows()) names.push_back(row.Name);
        return names;
    }
};

TEST_F(StartupTest, PreparesFoldersAndLoadsTheCatalogue) {
    WriteText(Folder + "tmp/old.exp", "x");
    fs::create_directories(Folder + "tmp/empty");
    WriteStaleMarker(Folder + "databases/");
    WriteText(Folder + "databases/Databases.ini",
              CatalogueText({{"Docs", "12", true}, {"Never indexed", "0"}, {"Music", "7", false}}));
    DialogRecorder dialogs;

    MarlApp app(Folder);
    TMarlMain& main = app.Main();

    EXPECT_EQ(main.windowTitle().toStdString(), "Marl for Linux - [ 2023.4 ]");
    ASSERT_EQ(main.PageControl1->count(), 3);
    EXPECT_EQ(main.PageControl1->tabText(0), "Search");
    EXPECT_EQ(main.PageControl1->tabText(1), "Index Menu");
    EXPECT_EQ(main.PageControl1->tabText(2), "Help");
    EXPECT_TRUE(dialogs.Opened.empty());
    EXPECT_FALSE(fs::exists(Folder + "databases/semaphore"));  // a stale marker is gone
    // Start-up empties tmp/ of files but keeps its subfolders: old.exp is gone while tmp/empty
    // remains.
    EXPECT_FALSE(fs::exists(Folder + "tmp/old.exp"));
    EXPECT_TRUE(fs::is_directory(Folder + "tmp/empty"));
    EXPECT_FALSE(fs::exists(Folder + "marl.ini"));  // written at close only

    const auto& rows = main.Index->IndexModel->Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Status, "Queued");
    EXPECT_TRUE(rows[0].Active);
    EXPECT_EQ(rows[1].Status, "");
    // Only databases with items are offered for searching.
    EXPECT_EQ(SearchNames(app), (std::vector<std::string>{"Docs", "Music"}));
}

TEST_F(StartupTest, MissingDatabaseFolderFallsBackToTheDefaultWithOneNotice) {
    WriteText(Folder + "databases/Databases.ini", CatalogueText({{"Default one", "5"}}));
    WriteText(Folder + "marl.ini", ";Marlfind INI\n00001040:" + Folder + "gone/\n00000700:f\n");
    DialogRecorder dialogs;

    MarlApp app(Folder);

    ASSERT_EQ(dialogs.Opened, (std::vector<std::string>{"TDBPathErrorMain"}));
    // Found with find rather than compared whole, so both phrases must appear anywhere in the
    // notice text.
    EXPECT_NE(dialogs.Texts[0].find("Warning: Database Path is Wrong .. "), std::string::npos);
    EXPECT_NE(dialogs.Texts[0].find("Changing Database Path to: " + Folder + "databases/"), std::string::npos);
    EXPECT_EQ(app.State().Folders.Databases, Folder + "databases/");
    EXPECT_EQ(SearchNames(app), (std::vector<std::string>{"Default one"}));
    // The saved tick letters are applied to the re-read catalogue.
    EXPECT_FALSE(app.Main().Search->SearchDbModel->Rows()[0].Checked);
}

// The count line holds no number; one error dialog opens, the stale marker is still removed and
// the index list stays empty.
TEST_F(StartupTest, BrokenCatalogueShowsTheErrorAndStartUpGoesOn) {
    WriteText(Folder + "databases/Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:many\n\n");
    WriteStaleMarker(Folder + "databases/");
    DialogRecorder dialogs;

    MarlApp app(Folder);

    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"ErrorDialog"}));
    EXPECT_FALSE(fs::exists(Folder + "databases/semaphore"));
    EXPECT_TRUE(app.Main().Index->IndexModel->Rows().empty());
}

TEST_F(StartupTest, CloseWritesSettingsThatTheNextStartApplies) {
    WriteText(Folder + "databases/Databases.ini",
              CatalogueText({{"A", "1", true}, {"B", "2", false}, {"C", "3", true}}));
    DialogRecorder dialogs;
    {
        MarlApp app(Folder);
        TMarlMain& main = app.Main();
        main.resize(1000, 520);
        main.move(40, 30);
        ListView* results = main.Search->VSTSelectFilesINFO;
        results->SetColumnWidth(2, 222);
        results->SetColumnPositions({{6, 1}});  // "Database" leftmost after " #"
        main.Index->VSTIndexDB->SetColumnWidth(20, 90);
        // Worked ticks: search list A on, B off, C on gives "tft"; index list A off, B on and C
        // left on from the catalogue gives "ftt".
        main.Search->SearchDbModel->SetChecked(0, true);  // search list: A ticked, B not, C ticked
        main.Search->SearchDbModel->SetChecked(2, true);
        main.Index->IndexModel->SetChecked(0, false);
        main.Index->IndexModel->SetChecked(1, true);
        main.Index->CheckBoxTreeView->setChecked(true);
        main.Search->SetSearchPaneWidth(400);
        // Written just before close, so its absence afterwards shows that closing deletes it.
        WriteText(Folder + "databases/tree.txt", "/\n");
        main.close();
    }
    EXPECT_FALSE(fs::exists(Folder + "databases/tree.txt"));
    const IniSettings saved = ReadIni(Folder + "marl.ini");
    EXPECT_EQ(saved.Width, 1000);
    EXPECT_EQ(saved.Height, 520);
    // The saved arrays number columns one lower than the list: column 2 is entry 1 and column 6 is
    // entry 5.
    EXPECT_EQ(saved.ResultColumnWidths[1], 222);
    EXPECT_EQ(saved.ResultColumnPositions[5], 1);
    EXPECT_EQ(saved.SearchDbTicks, "tft");
    EXPECT_EQ(saved.IndexDbTicks, "ftt");
    EXPECT_EQ(saved.TreeSwitch, true);
    EXPECT_EQ(saved.SplitterWidth, 400);
    // Grid lines were never switched off, so the default on is what gets stored.
    EXPECT_EQ(saved.GridLines, true);
    EXPECT_EQ(saved.DatabaseFolder, Folder + "databases/");

    MarlApp again(Folder);
    TMarlMain& main = again.Main();
    // The stored bounds come back as far as they fit on the test screen (800 pixels wide, less
    // than the window's minimum width).
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // Expected size: 1000x520 capped to the available area, then raised to the window's minimum
    // size.
    EXPECT_EQ(main.size(), QSize(1000, 520).boundedTo(area.size()).expandedTo(main.minimumSize()));
    EXPECT_EQ(main.y(), 30);
    // x is 40 clamped between the area's left edge and the last x where the whole window fits;
    // when the window is wider than the area, the max keeps the range valid and x becomes
    // area.x().
    EXPECT_EQ(main.x(), std::clamp(40, area.x(), std::max(area.x(), area.right() + 1 - main.width())));
    EXPECT_EQ(main.Search->VSTSelectFilesINFO->ColumnWidth(2), 222);
    EXPECT_EQ(main.Search->VSTSelectFilesINFO->ColumnPosition(6), 1);
    // Moving column 6 to position 1 pushes column 1 to position 2.
    EXPECT_EQ(main.Search->VSTSelectFilesINFO->ColumnPosition(1), 2);
    EXPECT_EQ(main.Index->VSTIndexDB->ColumnWidth(20), 90);
    EXPECT_EQ(TickLetters(main.Search->SearchDbModel->Rows()), "tft");
    EXPECT_EQ(TickLetters(main.Index->IndexModel->Rows()), "ftt");
    EXPECT_TRUE(main.Index->CheckBoxTreeView->isChecked());
    EXPECT_EQ(main.Index->CheckBoxTreeView->text(), "On");
    EXPECT_EQ(main.Search->SearchPaneWidth(), 400);
    EXPECT_TRUE(dialogs.Opened.empty());
}

TEST_F(StartupTest, SettingsSwitchesRunTheirHandlersOnlyOnChange) {
    WriteText(Folder + "marl.ini", "00001020:f\n00001000:f\n00000050=580\n00000050:450\n00001010:600\n");
    MarlApp app(Folder);
    TMarlMain& main = app.Main();
    EXPECT_FALSE(main.Search->VSTSelectFilesINFO->showGrid());
    EXPECT_FALSE(main.Search->VSTSearchDB->showGrid());
    EXPECT_FALSE(main.Index->VSTIndexDB->showGrid());
    EXPECT_FALSE(main.Index->VSTreeView->showGrid());
    EXPECT_EQ(main.Index->CheckBoxTreeView->text(), "Off");  // unchanged switch: its caption names its state
    EXPECT_EQ(main.height(), 450);                          // the later line wins
    EXPECT_EQ(main.Search->SearchPaneWidth(), 450);         // the pane never grows past 450
}

TEST_F(StartupTest, SetupLinkRefusesDuringRunsAndOtherwiseStoresTheSettings) {
    DialogRecorder dialogs;
    MarlApp app(Folder);
    TMarlMain& main = app.Main();

    // The run flags are process-wide, so they are cleared right after the click to keep later
    // steps and tests unaffected.
    AppRunState().SearchingActive = true;
    main.StaticTextSetupClick();
    AppRunState().SearchingActive = false;
    // A fresh semaphore file (current time, not stale) makes the link refuse with the index
    // notice; neither refusal writes marl.ini.
    WriteText(Folder + "databases/semaphore", "\n");
    main.StaticTextSetupClick();
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TStopSearchMain", "TStopIndexMain"}));
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"Please, Stop Search", "Please, Stop Index"}));
    EXPECT_FALSE(fs::exists(Folder + "marl.ini"));

    fs::remove(Folder + "databases/semaphore");
    main.StaticTextSetupClick();
    ASSERT_EQ(dialogs.Opened.size(), 3u);
    EXPECT_EQ(dialogs.Opened.back(), "TSetupMain");
    EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
}

TEST_F(StartupTest, MinimizingGoesToTheTrayAndTheTrayBringsTheWindowBackMaximized) {
    MarlApp app(Folder);
    TMarlMain& main = app.Main();
    main.SystemTrayAvailable = [] { return true; };  // the offscreen platform has no tray
    main.show();
    // Processing events lets the show and minimize state changes arrive before the checks.
    QApplication::processEvents();
    main.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(main.TrayIcon->isVisible());

    main.TrayIconClick();
    QApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(main.TrayIcon->isVisible());
}

TEST_F(StartupTest, ClosingStopsRunsAndRemovesTheVolatileFiles) {
    MarlApp app(Folder);
    TMarlMain& main = app.Main();
    // Makes sure a semaphore exists before close, so its absence afterwards shows that closing
    // removed it.
    ASSERT_TRUE(CreateRunMarker(Folder + "databases/").Taken);  // this program's own run
    WriteText(Folder + "databases/tree.txt", "/\n");
    // Both flags are set so the checks below show that closing clears them.
    AppRunState().IndexingActive = true;
    AppRunState().SearchingActive = true;
    main.close();
    EXPECT_FALSE(AppRunState().IndexingActive);
    EXPECT_FALSE(AppRunState().SearchingActive);
    EXPECT_FALSE(fs::exists(Folder + "databases/semaphore"));
    EXPECT_FALSE(fs::exists(Folder + "databases/tree.txt"));
    EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
}

}  // namespace
}  // namespace marl
