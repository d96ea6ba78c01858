// The result list as a user meets it: the file-type icons and the show-icons switch, opening
// files and folders by double click, Enter and the context menu (with a recording xdg-open
// first on PATH), the open limit, and the path replacement dialog.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchTab.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"
#include "views/ResultOpenActions.h"
#include "views/TChangePathMain.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;

ResultRecord MakeRow(const std::string& folder, const std::string& name, char type = 'a') {
    ResultRecord row;
    row.Name = name;
    row.Folder = std::make_shared<const std::string>(folder);
    row.Database = std::make_shared<const std::string>("Test");
    row.TypeLetter = type;
    row.Size = 1;
    return row;
}

// The main window with a recording xdg-open first on PATH. Each start of the fake writes its
// single argument into a new record file (written under a temporary name, then renamed, so a
// record is either absent or complete).
class ResultViewsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        Files = Folder + "files/";
        fs::create_directories(Folder + "bin");
        fs::create_directories(Records());
        WriteText(Folder + "bin/xdg-open",
                  "#!/bin/sh\n"
                  "r=\"" +
                      Records() +
                      "$$\"\n"
                      "printf '%s|%s' \"$#\" \"$1\" > \"$r.tmp\" && /bin/mv \"$r.tmp\" \"$r\"\n");
        fs::permissions(Folder + "bin/xdg-open", fs::perms::owner_all);
        ::setenv("PATH", (Folder + "bin:" + m_savedPath).c_str(), 1);

        m_app = std::make_unique<MarlApp>(Folder);
        Main().resize(1400, 600);
        Main().show();
        Main().PageControl1->setCurrentIndex(0);
        QApplication::processEvents();
    }
    void TearDown() override {
        m_app.reset();
        ::setenv("PATH", m_savedPath.c_str(), 1);
        test::ProgramFolderTest::TearDown();
    }

    TMarlMain& Main() { return m_app->Main(); }
    ListView* List() { return Main().Search->VSTSelectFilesINFO; }
    ResultListModel* Model() { return Main().Search->ResultModel; }
    ResultOpenActions* Actions() { return Main().ResultActions; }
    std::string Records() const { return Folder + "records/"; }

    // Fills the list with rows in this order.
    void Fill(const std::vector<ResultRecord>& rows) {
        Model()->Clear();
        for (const ResultRecord& row : rows) Model()->Append(row);
        Model()->Flush();
        QApplication::processEvents();
    }
    // `count` files named f00.txt, f01.txt … that exist, as rows.
    std::vector<ResultRecord> ExistingFiles(int count) {
        std::vector<ResultRecord> rows;
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
            WriteText(Files + name, "x");
            rows.push_back(MakeRow(Files, name));
        }
        return rows;
    }
    void SelectRows(int first, int last) {
        List()->clearSelection();
        List()->selectionModel()->select(
            QItemSelection(Model()->index(first, 0), Model()->index(last, ResultListModel::kColumnCount - 1)),
            QItemSelectionModel::Select);
    }

    // The arguments xdg-open received, one "argc|first argument" text per start, sorted.
    std::vector<std::string> Opened() const {
        std::vector<std::string> calls;
        for (const auto& entry : fs::directory_iterator(Records()))
            if (entry.path().extension() != ".tmp") calls.push_back(ReadFileBytes(entry.path().string()));
        std::sort(calls.begin(), calls.end());
        return calls;
    }
    // A detached opener finishes on its own: waits (generously) until `count` starts are recorded.
    std::vector<std::string> WaitOpened(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<std::string> calls = Opened();
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            calls = Opened();
        }
        return calls;
    }
    void ClearRecords() {
        fs::remove_all(Records());
        fs::create_directories(Records());
    }

    void DoubleClickCell(int row, int column) {
        const QRect cell = List()->visualRect(Model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << "cell " << row << "," << column << " is not on screen";
        // The events a double click delivers to the list, in their order.
        const QPointF at = cell.center();
        const QPointF global = List()->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(List()->viewport(), &event);
        }
        QApplication::processEvents();
    }
    // A right click at `pos` of the list's viewport: is the context menu shown?
    bool MenuShownAt(QPoint pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, List()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(List()->viewport(), &event);
        QApplication::processEvents();
        QMenu* menu = Actions()->PopupMenuVSTFiles;
        const bool shown = menu->isVisible();
        menu->hide();
        return shown;
    }

    std::string Files;
    std::unique_ptr<MarlApp> m_app;

private:
    std::string m_savedPath;
};

TEST_F(ResultViewsTest, RowsShowTheirFileTypeIconsWhileShowIconsIsOn) {
    struct Case {
        const char* Name;
        char Type;
        int Icon;  // index into ListIconSet, -1 none
    };
    const Case cases[] = {
        {"REPORT.PDF", 'a', 23}, {"music.mp3", 'f', 0},    {"clip.mp4", 'A', 12},
        {"notes", 'A', 2},       {"letter.docx", 'a', 21}, {"strings.lng", 'a', 1},
        {"Setup.EXE", 'A', 3},   {"Linked.EXE", 'F', 2},   {".profile", 'a', 1},
    };
    std::vector<ResultRecord> rows;
    for (const Case& c : cases) rows.push_back(MakeRow("/data/", c.Name, c.Type));
    Fill(rows);

    auto iconKey = [&](int row, int column) {
        return qvariant_cast<QIcon>(Model()->data(Model()->index(row, column), Qt::DecorationRole)).cacheKey();
    };
    for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
        SCOPED_TRACE(cases[r].Name);
        EXPECT_EQ(Model()->IconIndex(r), cases[r].Icon);
        EXPECT_EQ(iconKey(r, 0), ListIcon(cases[r].Icon).cacheKey());
        EXPECT_TRUE(Model()->data(Model()->index(r, 1), Qt::DecorationRole).isNull()) << "icons in column 0 only";
    }
    auto headerIcon = [&](int section) {
        return qvariant_cast<QIcon>(Model()->headerData(section, Qt::Horizontal, Qt::DecorationRole));
    };
    EXPECT_EQ(headerIcon(0).cacheKey(), HeaderIcon(HeaderImage::IconsColumn).cacheKey());

    // Off: no row paints an image and the first header cell has none; the others keep theirs.
    Main().SetShowIcons(false);
    EXPECT_FALSE(Main().State().Options.ShowIcons);
    for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
        EXPECT_EQ(Model()->IconIndex(r), -1);
        EXPECT_TRUE(Model()->data(Model()->index(r, 0), Qt::DecorationRole).isNull());
    }
    EXPECT_TRUE(headerIcon(0).isNull());
    EXPECT_FALSE(headerIcon(1).isNull());
    // A search start re-attaches the image set only; the header image stays as the option left it.
    Model()->SetIconSet(true);
    EXPECT_EQ(Model()->IconIndex(0), 23);
    EXPECT_TRUE(headerIcon(0).isNull());
    Main().SetShowIcons(true);
    EXPECT_FALSE(headerIcon(0).isNull());
}

TEST_F(ResultViewsTest, ListHeadersShowTheirColumnImages) {
    const QAbstractItemModel* results = Model();
    const QAbstractItemModel* treeFiles = Main().Index->TreeFilesModel;
    const QAbstractItemModel* databases = Main().Index->IndexModel;
    struct Case {
        const char* List;
        const QAbstractItemModel* Model;
        std::vector<std::pair<int, int>> ColumnImages;  // image -1: none
    };
    const Case cases[] = {
        {"results", results, {{1, 3}, {2, 2}, {3, 5}, {4, 4}, {5, 1}, {6, 0}, {7, -1}, {10, -1}}},
        {"tree files", treeFiles, {{0, 11}, {1, 3}, {3, 5}, {9, -1}}},
        {"databases",
         databases,
         {{0, -1},
          {2, -1},
          {3, 0},
          {4, 6},
          {5, 7},
          {6, 3},
          {7, 4},
          {8, 8},
          {9, 1},
          {10, 9},
          {11, -1},
          {20, 10},
          {21, -1}}},
    };
    for (const Case& c : cases) {
        for (const auto& [column, image] : c.ColumnImages) {
            SCOPED_TRACE(std::string(c.List) + " column " + std::to_string(column));
            const auto icon = qvariant_cast<QIcon>(c.Model->headerData(column, Qt::Horizontal, Qt::DecorationRole));
            if (image < 0)
                EXPECT_TRUE(icon.isNull());
            else
                EXPECT_EQ(icon.cacheKey(), HeaderIcon(image).cacheKey());
        }
    }
}

TEST_F(ResultViewsTest, TheIconsAreReallyPaintedInTheFirstColumnOnly) {
    Fill({MakeRow("/data/", "a.pdf"), MakeRow("/data/", "b.pdf")});
    // Leaves the row texts out of the comparison: only the first column's image differs.
    const QRect iconArea = List()->visualRect(Model()->index(0, 0)).adjusted(0, 0, -40, 0);
    auto paint = [&] { return List()->viewport()->grab(iconArea).toImage(); };
    const QImage withIcons = paint();
    Main().SetShowIcons(false);
    QApplication::processEvents();
    const QImage without = paint();
    EXPECT_NE(withIcons, without);
    Main().SetShowIcons(true);
    QApplication::processEvents();
    EXPECT_EQ(paint(), withIcons);
}

TEST_F(ResultViewsTest, DoubleClickActsByTheClickedColumnAndEnterAlwaysOpensTheFile) {
    std::vector<ResultRecord> rows = ExistingFiles(2);
    rows.push_back(MakeRow(Files, "gone.txt"));  // the file no longer exists
    Fill(rows);
    const std::string file0 = Files + "f00.txt";

    DoubleClickCell(0, 0);  // " #": nothing
    DoubleClickCell(0, 4);  // "Size": the folder, and the call waits for xdg-open
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1|" + Files}));
    DoubleClickCell(0, 1);  // "Name": the file
    EXPECT_EQ(WaitOpened(2), (std::vector<std::string>{"1|" + Files, "1|" + file0}));
    ClearRecords();

    DoubleClickCell(2, 1);  // a missing file opens nothing, silently
    DoubleClickCell(2, 6);  // its folder still opens ("Database" column)
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1|" + Files}));
    ClearRecords();

    // Enter opens the focused row's file whatever the focused column; a missing one nothing.
    List()->setFocus();
    List()->setCurrentIndex(Model()->index(2, 5));
    QTest::keyClick(List(), Qt::Key_Return);
    List()->setCurrentIndex(Model()->index(1, 4));
    QTest::keyClick(List(), Qt::Key_Enter);
    // The missing file was refused before anything started, so one record is all there is.
    EXPECT_EQ(WaitOpened(1), (std::vector<std::string>{"1|" + Files + "f01.txt"}));
}

TEST_F(ResultViewsTest, MenuOpensAtMostTenRowsAndShowsTheNoticeBeyond) {
    test::DialogRecorder dialogs;
    std::vector<ResultRecord> rows = ExistingFiles(11);
    rows.push_back(MakeRow(Files, "gone.txt"));
    Fill(rows);

    SelectRows(0, 9);
    Actions()->MenuItemOpenFile->trigger();
    const std::vector<std::string> opened = WaitOpened(10);
    ASSERT_EQ(opened.size(), 10u);
    EXPECT_EQ(opened.front(), "1|" + Files + "f00.txt");
    EXPECT_EQ(opened.back(), "1|" + Files + "f09.txt");
    EXPECT_TRUE(dialogs.Opened.empty());
    ClearRecords();

    SelectRows(0, 10);
    Actions()->MenuItemOpenFile->trigger();
    Actions()->MenuItemOpenFolder->trigger();
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TOpen10Main", "TOpen10Main"}));
    EXPECT_EQ(dialogs.Texts.front(), "No More than 10 Items can be Opened !");

    // Two rows of one folder open it twice; the missing file is skipped by "Open File".
    SelectRows(10, 11);
    Actions()->MenuItemOpenFolder->trigger();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1|" + Files, "1|" + Files}));
    ClearRecords();
    Actions()->MenuItemOpenFile->trigger();
    EXPECT_EQ(WaitOpened(1), (std::vector<std::string>{"1|" + Files + "f10.txt"}));
    EXPECT_EQ(dialogs.Opened.size(), 2u);

    // Without xdg-open a folder cannot be opened: one error dialog ends the loop.
    ClearRecords();
    const std::string empty = Folder + "nobin";
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);
    Actions()->MenuItemOpenFolder->trigger();
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TOpen10Main", "TOpen10Main", "ErrorDialog"}));
    EXPECT_TRUE(Opened().empty());
}

TEST_F(ResultViewsTest, ContextMenuOnTheShownColumnsOnly) {
    Fill(ExistingFiles(1));
    for (int column = 0; column < ResultListModel::kColumnCount; ++column)
        EXPECT_EQ(Actions()->VSTSelectFilesINFOGetPopupMenu(column) != nullptr, column <= 6) << column;
    EXPECT_EQ(Actions()->VSTSelectFilesINFOGetPopupMenu(-1), nullptr);

    // The menu's items and their order, with their icons.
    QStringList items;
    for (QAction* action : Actions()->PopupMenuVSTFiles->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"-", "Open File", "Open Folder", "-", "Change Path"}));
    EXPECT_EQ(Actions()->MenuItemPath->icon().cacheKey(), ButtonIcon(ButtonImage::ChangePath).cacheKey());

    // Narrow columns leave room right of the last one, where a right click shows no menu.
    for (int column = 0; column <= 6; ++column) List()->SetColumnWidth(column, 40);
    const QRect first = List()->visualRect(Model()->index(0, 0));
    EXPECT_TRUE(MenuShownAt(first.center()));
    EXPECT_FALSE(MenuShownAt(QPoint(List()->viewport()->width() - 5, first.center().y())));
}

TEST_F(ResultViewsTest, ChangePathRewritesTheSelectedFoldersOnly) {
    const std::string old = "/mnt/old/x/old/";
    Fill({MakeRow(old, "a.txt"), MakeRow(old, "b.txt"), MakeRow("/keep/", "c.txt")});
    auto folders = [&] {
        std::vector<std::string> texts;
        for (int r = 0; r < Model()->rowCount(); ++r) texts.push_back(ResultText(Model()->Row(r), ResultField::Folder));
        return texts;
    };
    std::vector<std::string> opened;
    std::string search, replacement;
    bool accept = true;
    SetModalAnswer([&](QDialog& dialog) {
        opened.push_back(dialog.objectName().toStdString());
        auto& change = dynamic_cast<TChangePathMain&>(dialog);
        change.PathOriginal->setText(QString::fromStdString(search));
        change.PathReplace->setText(QString::fromStdString(replacement));
        if (accept) change.BitBtnOk->click();
        return int(QDialog::Rejected);  // what the close button gives, unless Ok was clicked
    });
    TChangePathMain& dialog = *m_app->Windows().ChangePath;
    EXPECT_EQ(dialog.PathOriginal->text(), "Z:\\");
    EXPECT_EQ(dialog.PathReplace->text(), "C:\\");
    EXPECT_EQ(dialog.windowTitle(), "Replace Path");

    // Nothing selected: no dialog.
    List()->clearSelection();
    Actions()->MenuItemPathClick();
    EXPECT_TRUE(opened.empty());

    SelectRows(0, 0);
    search = "  /mnt/old/ ";  // trimmed
    replacement = "\t/media/";
    accept = false;  // closed with the window's button: nothing changes
    Actions()->MenuItemPathClick();
    EXPECT_EQ(folders(), (std::vector<std::string>{old, old, "/keep/"}));

    search = "";  // an empty search text changes nothing
    accept = true;
    Actions()->MenuItemPathClick();
    EXPECT_EQ(folders(), (std::vector<std::string>{old, old, "/keep/"}));

    search = "old";  // both occurrences, selected rows only
    replacement = "new";
    SelectRows(0, 0);
    Actions()->MenuItemPathClick();
    EXPECT_EQ(folders(), (std::vector<std::string>{"/mnt/new/x/new/", old, "/keep/"}));
    EXPECT_EQ(Model()->Row(0).Name, "a.txt");
    EXPECT_EQ(opened.size(), 3u);
    SetModalAnswer({});
    // The fields keep what was typed.
    EXPECT_EQ(dialog.PathOriginal->text(), "old");
}

}  // namespace
}  // namespace marl
