// Removable disks in the window, with a real loop-mounted disk: a database of the disk is
// indexed while it is connected; once the disk is removed its state says so, its hits turn grey
// and opening one names the disk to connect; connected again it is indexed on its own (the
// Edit dialog's box); mounted at another place, a hit opens there (recording xdg-open).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "GuiTestSupport.h"
#include "app/DiskStates.h"
#include "app/IndexTab.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/NewDatabase.h"
#include "dbadmin/TEditDBMain.h"
#include "indexer/DiskRecords.h"
#include "indexer/LoopDisk.h"
#include "ui/ListView.h"
#include "ui/Notices.h"
#include "ui/Widgets.h"
#include "views/ResultListModel.h"
#include "views/TreeBrowser.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;
using testing::LoopDisk;

class DisksGuiTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        fs::create_directories(Records());
        // Each start of the fake opener leaves its argument count and first argument in a file.
        WriteText(Folder + "bin/xdg-open",
                  "#!/bin/sh\nr=\"" + Records() +
                      "$$\"\nprintf '%s|%s' \"$#\" \"$1\" > \"$r.tmp\" && /bin/mv \"$r.tmp\" \"$r\"\n");
        fs::permissions(Folder + "bin/xdg-open", fs::perms::owner_all);
        ::setenv("PATH", (Folder + "bin:" + m_savedPath).c_str(), 1);
    }
    void TearDown() override {
        m_app.reset();
        m_disk.reset();
        ::setenv("PATH", m_savedPath.c_str(), 1);
        test::ProgramFolderTest::TearDown();
    }

    std::string Records() const { return Folder + "records/"; }
    std::string Databases() const { return Folder + "databases/"; }
    TMarlMain& Main() { return m_app->Main(); }
    DatabaseEntry& Row() { return Main().Index->IndexModel->Rows().at(0); }

    std::vector<std::string> Opened() const {
        std::vector<std::string> calls;
        for (const auto& entry : fs::directory_iterator(Records()))
            if (entry.path().extension() != ".tmp") calls.push_back(ReadFileBytes(entry.path().string()));
        return calls;
    }
    // Lets the window run until `done` holds; false after 20 s (a bound for a broken watcher,
    // not a speed goal).
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    DiskState StateShown() {
        const DatabaseDisks* disks = Main().Disks->Of(Row().RealName);
        return disks ? disks->State : DiskState::Unknown;
    }
    QString TooltipShown() { return Main().Index->IndexModel->index(0, 3).data(Qt::ToolTipRole).toString(); }
    void ClickTab(int tab) {
        QTabBar* bar = Main().PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    void ClickCell(ListView* list, int row, int column) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void DoubleClickCell(ListView* list, int row, int column) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        ASSERT_TRUE(cell.isValid());
        const QPointF at = cell.center();
        const QPointF global = list->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        QApplication::processEvents();
    }
    void SearchFor(const QString& query) {
        SearchTab& tab = *Main().Search;
        QTest::mouseClick(tab.ComboTypeYourSearch->lineEdit(), Qt::LeftButton);
        QTest::keyClick(tab.ComboTypeYourSearch, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(tab.ComboTypeYourSearch, query);
        QTest::mouseClick(tab.BitBtnSearch, Qt::LeftButton);
    }

    std::unique_ptr<LoopDisk> m_disk;
    std::unique_ptr<MarlApp> m_app;

private:
    std::string m_savedPath;
};

TEST_F(DisksGuiTest, ADiskComesGoesAndComesBackElsewhere) {
    m_disk = std::make_unique<LoopDisk>(Folder, "MARLGUI");
    if (!m_disk->SkipReason().empty()) GTEST_SKIP() << m_disk->SkipReason();
    const std::string place = Folder + "media/MARLGUI";
    if (!m_disk->Mount(place)) GTEST_SKIP() << m_disk->SkipReason();
    WriteText(place + "/holiday.jpg", "jpeg");

    // A database of the disk, made as the New dialog makes one.
    NewDatabaseInput input;
    input.Title = "Stick";
    input.IncludeMemo = place + "\n";
    input.Every = "12";
    input.TimeEvery = 1;
    CatalogueStore store(Databases());
    std::optional<DatabaseEntry> made = BuildNewDatabase(input, 0);
    ASSERT_TRUE(made);
    store.Transact([&](std::vector<DatabaseEntry>& rows) { rows.push_back(*made); });
    RecordDatabaseDisks(store, {*made}, ReadDiskSnapshot(), true);
    const DatabaseSettingsMap recorded = store.ReadSettings();
    ASSERT_EQ(recorded.at(made->RealName).Folders.size(), 1u);
    const std::string uuid = recorded.at(made->RealName).Folders[0].Disk.Uuid;
    ASSERT_FALSE(uuid.empty()) << "neither lsblk nor blkid named the image's UUID";

    m_app = std::make_unique<MarlApp>(Folder);
    Main().resize(1400, 700);
    Main().show();
    ClickTab(1);
    EXPECT_EQ(StateShown(), DiskState::Connected);
    EXPECT_EQ(TooltipShown().toStdString(), "Connected: MARLGUI (" + uuid + ")");
    EXPECT_FALSE(Main().Index->IndexModel->index(0, 3).data(Qt::DecorationRole).isNull());

    // The Edit dialog's box: index it whenever its disk is connected.
    test::DialogRecorder none;  // keeps other dialogs answered
    SetModalAnswer([](QDialog& dialog) {
        auto& edit = static_cast<TEditDBMain&>(dialog);
        EXPECT_FALSE(edit.CheckBoxIndexOnConnect->isChecked());
        edit.CheckBoxIndexOnConnect->setFocus();
        QTest::keyClick(edit.CheckBoxIndexOnConnect, Qt::Key_Space);
        QTest::mouseClick(edit.BitBtnOk, Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    ClickCell(Main().Index->VSTIndexDB, 0, 3);
    QTest::mouseClick(Main().Index->BitBtnEditDB, Qt::LeftButton);
    EXPECT_TRUE(store.ReadSettings().at(made->RealName).IndexOnConnect);

    // Indexed while connected; found from the Search tab.
    test::DialogRecorder dialogs;
    QTest::mouseClick(Main().Index->BitBtnIndexDB, Qt::LeftButton);
    ASSERT_EQ(Row().TypeStatus, "08") << Row().Status;
    ClickTab(0);
    SearchFor("holiday");
    ResultListModel& results = *Main().Search->ResultModel;
    ASSERT_EQ(results.rowCount(), 1);
    EXPECT_FALSE(results.index(0, 1).data(Qt::ForegroundRole).isValid());

    // Removed: the state follows, the hit turns grey, opening it names the disk.
    m_disk->Unmount();
    ASSERT_TRUE(RunUntil([&] { return StateShown() == DiskState::NotConnected; }));
    EXPECT_EQ(TooltipShown().toStdString(), "Not connected: MARLGUI (" + uuid + ")");
    EXPECT_EQ(results.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    DoubleClickCell(Main().Search->VSTSelectFilesINFO, 0, 1);
    ASSERT_EQ(dialogs.Opened, std::vector<std::string>{"TConnectDiskMain"});
    EXPECT_EQ(dialogs.Texts[0], "Connect the disk MARLGUI (" + uuid + ") to open this item.");
    EXPECT_TRUE(Opened().empty());

    // Limited to connected databases, the search finds nothing.
    QTest::mouseClick(Main().Disks->CheckConnectedOnly, Qt::LeftButton, {},
                      QPoint(6, Main().Disks->CheckConnectedOnly->height() / 2));
    ASSERT_TRUE(Main().Disks->CheckConnectedOnly->isChecked());
    SearchFor("holiday");
    EXPECT_EQ(results.rowCount(), 0);
    QTest::mouseClick(Main().Disks->CheckConnectedOnly, Qt::LeftButton, {},
                      QPoint(6, Main().Disks->CheckConnectedOnly->height() / 2));
    SearchFor("holiday");
    ASSERT_EQ(results.rowCount(), 1);

    // Connected again where it was: indexed on its own, like a scheduled run.
    ASSERT_TRUE(m_disk->Mount(place));
    ASSERT_TRUE(RunUntil([&] { return Row().TypeStatus == "07"; })) << Row().Status;
    EXPECT_EQ(Row().Status, "Scheduled Completed");
    EXPECT_FALSE(AppRunState().IndexingActive);

    // Mounted at another place: the hit opens there.
    m_disk->Unmount();
    ASSERT_TRUE(RunUntil([&] { return StateShown() == DiskState::NotConnected; }));
    const std::string elsewhere = Folder + "run/media/bob/MARLGUI";
    ASSERT_TRUE(m_disk->Mount(elsewhere));
    ASSERT_TRUE(RunUntil([&] { return StateShown() == DiskState::Connected; }));
    EXPECT_FALSE(results.index(0, 1).data(Qt::ForegroundRole).isValid());
    DoubleClickCell(Main().Search->VSTSelectFilesINFO, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return !Opened().empty(); }));
    EXPECT_EQ(Opened(), std::vector<std::string>{"1|" + elsewhere + "/holiday.jpg"});
    EXPECT_EQ(dialogs.Opened.size(), 1u) << "no second connect notice";

    // Content search reads the file where the disk is now (the recorded place is empty).
    SearchTab& tab = *Main().Search;
    QTest::mouseClick(tab.JvRollOut2->HeaderButton(), Qt::LeftButton);
    QTest::mouseClick(tab.CheckText, Qt::LeftButton, {}, QPoint(6, tab.CheckText->height() / 2));
    ASSERT_TRUE(tab.ComboTypeYourContent->isEnabled());
    QTest::mouseClick(tab.ComboTypeYourContent->lineEdit(), Qt::LeftButton);
    QTest::keyClick(tab.ComboTypeYourContent, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tab.ComboTypeYourContent, "jpeg");
    SearchFor("holiday");
    EXPECT_EQ(results.rowCount(), 1);
    QTest::mouseClick(tab.CheckText, Qt::LeftButton, {}, QPoint(6, tab.CheckText->height() / 2));

    // The tree browser's file list opens its entries at the disk's place now too.
    fs::remove_all(Records());
    fs::create_directories(Records());
    ClickTab(1);
    IndexTab& index = *Main().Index;
    // The preview was built before the index run: switched off and on, it shows the new index.
    const QPoint box(6, index.CheckBoxTreeView->height() / 2);
    if (index.CheckBoxTreeView->isChecked()) QTest::mouseClick(index.CheckBoxTreeView, Qt::LeftButton, {}, box);
    ClickCell(index.VSTIndexDB, 0, 3);
    QTest::mouseClick(index.CheckBoxTreeView, Qt::LeftButton, {}, box);
    ASSERT_TRUE(RunUntil([&] { return index.TreeFilesModel->rowCount() > 0; }))
        << index.CheckBoxTreeView->isChecked() << " " << index.TreeViewDB->topLevelItemCount() << " "
        << index.VSTIndexDB->SelectedRowCount() << " " << index.ChosenRow() << " "
        << (index.TreeViewDB->currentItem() ? TreeBrowser::NodePath(index.TreeViewDB->currentItem()) : "-") << " "
        << ReadFileBytes(Databases() + Row().RealName + ".prt") << ReadFileBytes(Databases() + Row().RealName + ".dbt");
    int photo = -1;
    for (int r = 0; r < index.TreeFilesModel->rowCount(); ++r)
        if (index.TreeFilesModel->Row(r).Name == "holiday.jpg") photo = r;
    ASSERT_GE(photo, 0);
    DoubleClickCell(index.VSTreeView, photo, 1);
    ASSERT_TRUE(RunUntil([&] { return !Opened().empty(); }));
    EXPECT_EQ(Opened(), std::vector<std::string>{"1|" + elsewhere + "/holiday.jpg"});
}

}  // namespace
}  // namespace marl
