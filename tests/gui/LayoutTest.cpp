// The lists use the room the window gives them: Name and Folder take the extra width of a
// growing window while a width the user gave (or marl.ini brought back) stays, no list leaves
// an empty band at its right, column headers and status texts are never cut in the shipped
// languages, and the tree switch's caption names its state.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/IndexTab.h"
#include "app/MarlApp.h"
#include "app/SearchTab.h"
#include "core/Catalogue.h"
#include "core/IndexFiles.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TExportDBMain.h"
#include "settings/QtText.h"
#include "settings/SettingsFile.h"
#include "settings/TSetupMain.h"
#include "ui/ListView.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;

int ShownWidth(const ListView* list) {
    const QHeaderView* header = list->horizontalHeader();
    int sum = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) sum += header->sectionSize(c);
    return sum;
}

std::vector<int> Widths(const ListView* list) {
    std::vector<int> widths;
    for (int c = 0; c < list->horizontalHeader()->count(); ++c)
        widths.push_back(list->horizontalHeader()->sectionSize(c));
    return widths;
}

// Drags the right divider of `column` by `dx` pixels with the left button held, as a user does.
void DragDivider(ListView* list, int column, int dx) {
    QHeaderView* header = list->horizontalHeader();
    QWidget* target = header->viewport();
    const int y = header->height() / 2;
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, y);
    const QPoint to = from + QPoint(dx, 0);
    auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(dx / 2, 0), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
}

class LayoutTest : public test::ProgramFolderTest {
protected:
    void TearDown() override {
        m_app.reset();
        test::ProgramFolderTest::TearDown();
    }
    void Start(QSize size = QSize(938, 400)) {
        m_app = std::make_unique<MarlApp>(Folder);
        Main().resize(size);
        Main().show();
        QApplication::processEvents();
    }
    void Resize(int width, int height) {
        Main().resize(width, height);
        QApplication::processEvents();
    }
    void WithDatabase() {
        WriteText(Folder + "databases/Databases.ini",
                  test::CatalogueText({{"Docs", "1", true, "120", "01s", "1700000000"}}));
        WriteText(Folder + "databases/abcdefghijklm.prt", "0[///]/srv/Docs/\n");
        WriteText(Folder + "databases/abcdefghijklm.dbt",
                  std::string(kFileHeader) + "\n0[///]report.txt[///]a[///]12[///]1700000000\n");
    }
    void ShipLanguages() {
        fs::create_directories(Folder + "lang");
        for (const auto& entry : fs::directory_iterator(MARL_BIN_DIR "/lang"))
            if (entry.path().extension() == ".txt")
                fs::copy_file(entry.path(), Folder + "lang/" + entry.path().filename().string());
        WriteText(Folder + "lang/English.txt", "; the built-in English texts\n");
    }
    void Choose(const char* language) { test::Choose(m_app->Windows().Setup->ComboLanguage, language); }

    TMarlMain& Main() { return m_app->Main(); }
    ListView* Results() { return Main().Search->VSTSelectFilesINFO; }

    std::unique_ptr<MarlApp> m_app;
};

TEST_F(LayoutTest, NameAndFolderTakeTheExtraWidthAndAUserWidthStays) {
    Start();
    const std::vector<int> small = Widths(Results());
    EXPECT_GE(small[1], 150);
    EXPECT_GE(small[2], 150);

    Resize(1500, 600);
    std::vector<int> wide = Widths(Results());
    EXPECT_GT(wide[1], small[1]);
    EXPECT_GT(wide[2], small[2]);
    for (int c : {0, 3, 4, 5, 6}) EXPECT_EQ(wide[static_cast<size_t>(c)], small[static_cast<size_t>(c)]) << c;
    EXPECT_EQ(ShownWidth(Results()), Results()->viewport()->width());  // no empty band

    // The user narrows "Folder": that width stays when the window grows further, and "Name"
    // takes what "Folder" gave up.
    DragDivider(Results(), 2, -80);
    const int userFolder = Results()->horizontalHeader()->sectionSize(2);
    EXPECT_LT(userFolder, wide[2] - 40);
    EXPECT_GT(Results()->horizontalHeader()->sectionSize(1), wide[1]);
    Resize(1800, 700);
    EXPECT_EQ(Results()->horizontalHeader()->sectionSize(2), userFolder);
    EXPECT_EQ(ShownWidth(Results()), Results()->viewport()->width());
    Resize(938, 400);
    EXPECT_EQ(Results()->horizontalHeader()->sectionSize(2), userFolder);
    EXPECT_EQ(Results()->horizontalHeader()->sectionSize(1), small[1]);

    // marl.ini keeps the user's width and the designed width of the column that stretches.
    Main().close();
    const IniSettings saved = ReadIni(Folder + "marl.ini");
    EXPECT_EQ(saved.ResultColumnWidths[1], userFolder);
    EXPECT_EQ(saved.ResultColumnWidths[0], 150);
}

TEST_F(LayoutTest, AStoredWidthComesBackAndIsKept) {
    WriteText(Folder + "marl.ini", "00000110:260\n");  // the result list's "Folder" width
    Start(QSize(1500, 600));
    EXPECT_EQ(Results()->horizontalHeader()->sectionSize(2), 260);
    EXPECT_GT(Results()->horizontalHeader()->sectionSize(1), 150);
    EXPECT_EQ(ShownWidth(Results()), Results()->viewport()->width());
    Resize(1800, 700);
    EXPECT_EQ(Results()->horizontalHeader()->sectionSize(2), 260);
}

TEST_F(LayoutTest, WideWindowLeavesNoEmptyBandInAnyList) {
    WithDatabase();
    Start(QSize(2400, 900));
    IndexTab& index = *Main().Index;
    struct Case {
        const char* name;
        QWidget* tab;
        ListView* list;
    };
    const Case cases[] = {
        {"results", Main().Search, Results()},
        {"search databases", Main().Search, Main().Search->VSTSearchDB},
        {"index databases", Main().Index, index.VSTIndexDB},
        {"tree files", Main().Index, index.VSTreeView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main().PageControl1->setCurrentWidget(c.tab);
        QApplication::processEvents();
        EXPECT_GE(ShownWidth(c.list), c.list->viewport()->width());
    }
}

// Room the style leaves for a header's text in a section as wide as the section is now; a
// column that may become the sort column keeps room for the sort glyph.
int HeaderTextRoom(const ListView* list, int column) {
    const QHeaderView* header = list->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.rect = QRect(0, 0, header->sectionSize(column), header->height());
    option.section = column;
    option.icon = qvariant_cast<QIcon>(list->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole));
    const bool fixed = header->sectionResizeMode(column) == QHeaderView::Fixed;
    option.sortIndicator = fixed ? QStyleOptionHeader::None : QStyleOptionHeader::SortDown;
    int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    if (!option.icon.isNull()) room -= header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + 2;
    return room;
}

// Room a cell of a text-only column leaves for its text: the column less the grid line and the
// text margin the item views keep on each side.
int CellTextRoom(const ListView* list, int column) {
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->horizontalHeader()->sectionSize(column) - 1 - 2 * textMargin;
}

TEST_F(LayoutTest, HeadersAndStatusTextsAreWholeInEveryShippedLanguage) {
    ShipLanguages();
    WithDatabase();
    Start();
    ListView* exportList = m_app->Windows().ExportDB->VSTExportDB;
    m_app->Windows().ExportDB->FillFrom(Main().Index->IndexModel->Rows());
    for (const char* language : {"English.txt", "Deutsch.txt", "Espanol.txt"}) {
        SCOPED_TRACE(language);
        Choose(language);
        QApplication::processEvents();
        for (ListView* list :
             {Results(), Main().Search->VSTSearchDB, Main().Index->VSTIndexDB, Main().Index->VSTreeView, exportList}) {
            SCOPED_TRACE(list->objectName().toStdString());
            const QFontMetrics metrics = list->horizontalHeader()->fontMetrics();
            for (int c = 0; c < list->model()->columnCount(); ++c) {
                if (list->horizontalHeader()->isSectionHidden(c)) continue;
                const QString title = list->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                EXPECT_LE(metrics.horizontalAdvance(title), HeaderTextRoom(list, c)) << title.toStdString();
            }
        }
        // The database list of the narrow search pane never scrolls sideways: its names give way.
        EXPECT_EQ(ShownWidth(Main().Search->VSTSearchDB), Main().Search->VSTSearchDB->viewport()->width());
        // At the smallest window, with the roll-out panels closed, the search pane holds every
        // control without scrolling.
        auto* pane = Main().Search->findChild<QScrollArea*>("PanelSearchScroll");
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->verticalScrollBar()->isVisible());
        using namespace StatusCode;
        const std::pair<ListView*, QStringList> statusColumns[] = {
            {Main().Index->VSTIndexDB, StatusTextsOf({Queued, PathNotFound, Completed, Working, ScheduledCompleted})},
            {Main().Search->VSTSearchDB, StatusTextsOf({Queued, Searching, Stopped, Finish})},
        };
        for (const auto& [list, texts] : statusColumns) {
            const int statusColumn = list == Main().Index->VSTIndexDB ? 2 : 1;
            for (const QString& text : texts)
                EXPECT_LE(list->fontMetrics().horizontalAdvance(text), CellTextRoom(list, statusColumn))
                    << text.toStdString();
        }
    }
}

TEST_F(LayoutTest, TheTreeSwitchCaptionNamesItsState) {
    ShipLanguages();
    Start();
    QCheckBox* treeSwitch = Main().Index->CheckBoxTreeView;
    Main().PageControl1->setCurrentWidget(Main().Index);
    EXPECT_EQ(treeSwitch->text(), "Off");
    Choose("Deutsch.txt");
    EXPECT_EQ(treeSwitch->text(), "Aus");
    QTest::mouseClick(treeSwitch, Qt::LeftButton);
    ASSERT_TRUE(treeSwitch->isChecked());
    EXPECT_EQ(treeSwitch->text(), "Ein");
    Choose("Espanol.txt");
    EXPECT_EQ(treeSwitch->text(), "Activado");
    QTest::mouseClick(treeSwitch, Qt::LeftButton);
    EXPECT_EQ(treeSwitch->text(), "Desactivado");
}

}  // namespace
}  // namespace marl
