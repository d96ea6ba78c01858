// The three lists of the main window over real catalogue and result rows: cell texts, sort
// rules, header clicks, check rules, "All"/"None"/"Invert" and the selection totals.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <memory>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "ui/Widgets.h"
#include "dbadmin/DatabaseListModel.h"
#include "views/ResultListModel.h"

namespace marl {
namespace {

using test::CatalogueText;
using test::DialogRecorder;
using test::WriteText;

// Returns the display text of one cell as a std::string, so a test can compare a whole column with
// plain string lists.
std::string Cell(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString();
}

// Each test writes its own Databases.ini first and only then builds the app, so the lists start
// out holding exactly the rows given to StartWith.
class ListsTest : public test::ProgramFolderTest {
protected:
    void StartWith(const std::vector<test::TestDb>& dbs) {
        WriteText(Folder + "databases/Databases.ini", CatalogueText(dbs));
        m_app = std::make_unique<MarlApp>(Folder);
    }
    TMarlMain& Main() { return m_app->Main(); }
    // Collects one column of the index list from top to bottom, in the order currently shown, so
    // the effect of a sort can be checked as a single vector.
    std::vector<std::string> IndexColumn(int column) {
        std::vector<std::string> texts;
        for (int r = 0; r < Main().Index->IndexModel->rowCount(); ++r)
            texts.push_back(Cell(Main().Index->IndexModel, r, column));
        return texts;
    }

    std::unique_ptr<MarlApp> m_app;
};

// Counts 9, 1000, 10 and 999 show as grouped text, so a text sort would put "1,000" first; the raw
// count gives 9, 10, 999, 1,000. A second click on the same header reverses the order. Sizes 900,
// 5, 2000000 and 0 sort by bytes to ninety-nine, thousand, Nine, Ten.
TEST_F(ListsTest, IndexListSortsRawNumbersAndElapsedSeconds) {
    StartWith({{"Nine", "9", false, "900", "01m 05s"},
               {"thousand", "1000", false, "5", "-"},
               {"Ten", "10", false, "2000000", "02s"},
               {"ninety-nine", "999", false, "0", "0.5s"}});
    ListView* view = Main().Index->VSTIndexDB;
    EXPECT_EQ(IndexColumn(3), (std::vector<std::string>{"Nine", "thousand", "Ten", "ninety-nine"}));

    view->ClickHeader(6);  // Items by the raw count, not by "1,000"
    EXPECT_EQ(IndexColumn(6), (std::vector<std::string>{"9", "10", "999", "1,000"}));
    view->ClickHeader(6);
    EXPECT_EQ(IndexColumn(6), (std::vector<std::string>{"1,000", "999", "10", "9"}));
    view->ClickHeader(8);  // never indexed ("-") counts as 0 seconds
    EXPECT_EQ(IndexColumn(8), (std::vector<std::string>{"-", "0.5s", "02s", "01m 05s"}));
    view->ClickHeader(7);  // size by bytes
    EXPECT_EQ(IndexColumn(3), (std::vector<std::string>{"ninety-nine", "thousand", "Nine", "Ten"}));
    view->ClickHeader(3);  // titles ignoring ASCII case
    EXPECT_EQ(IndexColumn(3), (std::vector<std::string>{"Nine", "ninety-nine", "Ten", "thousand"}));
    // The row numbers stay those of the load.
    EXPECT_EQ(IndexColumn(1), (std::vector<std::string>{"1", "4", "3", "2"}));
}

// While AppRunState().IndexingActive is set, a header click only opens the stop-indexing dialog;
// the rows and the sort column stay as they were. Once the flag is cleared, the same click sorts
// the titles in ascending order.
TEST_F(ListsTest, IndexListRefusesHeaderClicksDuringAnIndexRun) {
    StartWith({{"b", "2"}, {"a", "1"}});
    DialogRecorder dialogs;
    ListView* view = Main().Index->VSTIndexDB;
    AppRunState().IndexingActive = true;
    view->ClickHeader(3);
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TStopIndexMain"}));
    EXPECT_EQ(IndexColumn(3), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(view->Sort().Column, 2);  // the header keeps its sort column
    AppRunState().IndexingActive = false;
    view->ClickHeader(3);
    EXPECT_EQ(IndexColumn(3), (std::vector<std::string>{"a", "b"}));
}

// The row starts with code "08". Checking it shows "Queued" and sets the code in column 23 to
// "01". Unchecking empties the status text but leaves "01" in place, so checking again shows
// "Queued" once more.
TEST_F(ListsTest, CheckingARowQueuesItAndUncheckingKeepsItsCode) {
    StartWith({{"a", "1"}});
    DatabaseListModel* model = Main().Index->IndexModel;
    const QModelIndex box = model->index(0, 0);
    ASSERT_TRUE(model->flags(box) & Qt::ItemIsUserCheckable);
    model->Rows()[0].TypeStatus = "08";
    ASSERT_TRUE(model->setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(Cell(model, 0, 2), "Queued");
    EXPECT_EQ(Cell(model, 0, 23), "01");
    model->setData(box, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(Cell(model, 0, 2), "");
    EXPECT_EQ(Cell(model, 0, 23), "01");
    EXPECT_EQ(model->data(box, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    model->setData(box, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(Cell(model, 0, 2), "Queued");
}

// states() writes each row as its check flag and status, for example "t:Queued;". Invert after
// checking row 0 flips all three rows. Unchecking a "Finish" row clears its text but keeps code
// "04". Counts 5, 7 and 50 sort to one, three, two; two clicks on the name header give the names
// in descending order.
TEST_F(ListsTest, SearchListButtonsAndChecks) {
    StartWith({{"one", "5"}, {"two", "50"}, {"three", "7"}});
    SearchTab& tab = *Main().Search;
    SearchDbListModel* model = tab.SearchDbModel;
    auto states = [&] {
        std::string s;
        for (const SearchDbRow& row : model->Rows()) s += std::string(row.Checked ? "t" : "f") + ":" + row.Status + ";";
        return s;
    };
    model->SetChecked(0, true);
    tab.BitBtnInverDB->click();
    EXPECT_EQ(states(), "f:;t:Queued;t:Queued;");
    tab.BitBtnAllDB->click();
    EXPECT_EQ(states(), "t:Queued;t:Queued;t:Queued;");
    model->Rows()[1].Status = "Finish";
    model->Rows()[1].TypeStatus = "04";
    model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model->Rows()[1].Status, "");
    EXPECT_EQ(model->Rows()[1].TypeStatus, "04");
    tab.BitBtnNoneDB->click();
    EXPECT_EQ(states(), "f:;f:;f:;");

    tab.VSTSearchDB->ClickHeader(3);  // Items by the raw count
    EXPECT_EQ(Cell(model, 0, 2) + Cell(model, 1, 2) + Cell(model, 2, 2), "onethreetwo");
    tab.VSTSearchDB->ClickHeader(2);
    tab.VSTSearchDB->ClickHeader(2);
    EXPECT_EQ(Cell(model, 0, 2) + Cell(model, 1, 2) + Cell(model, 2, 2), "twothreeone");
}

// Each of the three buttons is pressed on a list with no rows; the list must stay empty.
TEST_F(ListsTest, SearchListButtonsDoNothingOnAnEmptyList) {
    StartWith({});
    SearchTab& tab = *Main().Search;
    for (QPushButton* button : {tab.BitBtnAllDB, tab.BitBtnNoneDB, tab.BitBtnInverDB}) button->click();
    EXPECT_EQ(tab.SearchDbModel->rowCount(), 0);
}

// Builds a result row in the folder "/data/" of the database "Docs". The type letter 'f' marks a
// folder and 'a' a file.
ResultRecord Hit(const char* name, char type, std::int64_t size, std::int64_t modified) {
    ResultRecord r;
    r.Name = name;
    r.Folder = std::make_shared<const std::string>("/data/");
    r.Database = std::make_shared<const std::string>("Docs");
    r.TypeLetter = type;
    r.Size = size;
    r.Modified = modified;
    return r;
}

// Starts with an empty catalogue and adds four hits. Flush is called after the appends, and the
// tests read the rows only after that call.
class ResultListTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        StartWith({});
        ResultListModel* model = Main().Search->ResultModel;
        for (const ResultRecord& r :
             {Hit("b.TXT", 'a', 10, 3), Hit("Music", 'f', 0, 1), Hit("readme", 'a', 9, 2), Hit("a.pdf", 'a', 0, 4)})
            model->Append(r);
        model->Flush();
    }
    // Joins one result column with "|" after every cell, so "0|0|9|10|" shows both the order and
    // the number of rows.
    std::string Column(int column) {
        std::string s;
        ResultListModel* model = Main().Search->ResultModel;
        for (int r = 0; r < model->rowCount(); ++r) s += Cell(model, r, column) + "|";
        return s;
    }
};

// Unlike the index list, the " #" column is renumbered 1 to 4 in display order after every sort.
// Column 4 sorts by the sizes shown in column 7. A click on column 0 is ignored, so the sort
// column stays 4.
TEST_F(ResultListTest, SortsByTheColumnRulesAndKeepsRowNumbersInDisplayOrder) {
    ListView* view = Main().Search->VSTSelectFilesINFO;
    EXPECT_EQ(view->Sort().Column, 1);  // initial header sort column
    view->ClickHeader(3);
    EXPECT_EQ(Column(1), "Music|a.pdf|b.TXT|readme|");  // folder first, no extension last
    EXPECT_EQ(Column(0), "1|2|3|4|");
    view->ClickHeader(4);
    EXPECT_EQ(Column(7), "0|0|9|10|");  // numeric: 9 before 10
    view->ClickHeader(4);
    EXPECT_EQ(Column(7), "10|9|0|0|");
    EXPECT_EQ(Column(0), "1|2|3|4|");
    view->ClickHeader(0);  // " #" is not clickable
    EXPECT_EQ(view->Sort().Column, 4);
    EXPECT_EQ(Column(7), "10|9|0|0|");
    EXPECT_EQ(Main().Search->ResultModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " #");
}

// Rows 1 and 3 both have size 0, so two selected rows still total "0 Bytes"; adding rows 0 (10
// bytes) and 2 (9 bytes) gives 19. After readme is deselected and the list is sorted, readme ends
// up at row 3 and is still not selected. Clearing the selection sets the count to 0 but keeps the
// last size.
TEST_F(ResultListTest, SelectionTotalsAndTheSelectionFollowsASort) {
    SearchTab& tab = *Main().Search;
    ListView* view = tab.VSTSelectFilesINFO;
    QItemSelectionModel* selection = view->selectionModel();
    auto selectRow = [&](int row, QItemSelectionModel::SelectionFlags how) {
        selection->select(tab.ResultModel->index(row, 0), how | QItemSelectionModel::Rows);
    };
    selectRow(1, QItemSelectionModel::Select);  // the folder: size 0
    selectRow(3, QItemSelectionModel::Select);  // a.pdf: size 0
    EXPECT_EQ(tab.PanelSelectedFiles->text(), " Selected: 2");
    EXPECT_EQ(tab.PanelSizeFiles->text(), " Size: 0 Bytes");
    selectRow(0, QItemSelectionModel::Select);
    selectRow(2, QItemSelectionModel::Select);
    EXPECT_EQ(tab.PanelSizeFiles->text(), " Size: 19 Bytes");

    selectRow(2, QItemSelectionModel::Deselect);  // readme (9 bytes) out
    view->ClickHeader(3);                         // sorting moves rows, the selection follows them
    EXPECT_EQ(view->SelectedRowCount(), 3);
    EXPECT_EQ(Column(1), "Music|a.pdf|b.TXT|readme|");
    EXPECT_FALSE(selection->isRowSelected(3, {}));

    selection->clearSelection();
    EXPECT_EQ(tab.PanelSelectedFiles->text(), " Selected: 0");
    EXPECT_EQ(tab.PanelSizeFiles->text(), " Size: 10 Bytes");  // kept from the last selection
}

// 1234 rows of 1024 bytes make 1,263,616 bytes; dividing by 1024 twice gives 1.205…, which is
// shown as "1.21 MB". The last row's number is also grouped, as "1,234".
TEST_F(ResultListTest, ThousandsOfSelectedRowsAreCountedWithGrouping) {
    SearchTab& tab = *Main().Search;
    tab.ResultModel->Clear();
    for (int i = 0; i < 1234; ++i) tab.ResultModel->Append(Hit("f.txt", 'a', 1024, 0));
    tab.ResultModel->Flush();
    tab.VSTSelectFilesINFO->selectAll();
    EXPECT_EQ(tab.PanelSelectedFiles->text(), " Selected: 1,234");
    EXPECT_EQ(tab.PanelSizeFiles->text(), " Size: 1.21 MB");
    EXPECT_EQ(Cell(tab.ResultModel, 1233, 0), "1,234");
}

// The window is resized, shown and its events processed, so the strip has its real width before
// ResultStatusLayout computes the expected spans. The five panels are then checked in order, each
// by left edge and width.
TEST_F(ResultListTest, StatusStripPanelsFollowTheFrameWidth) {
    SearchTab& tab = *Main().Search;
    Main().resize(1200, 500);
    Main().show();
    QApplication::processEvents();
    const std::vector<Span> expected = ResultStatusLayout(tab.PanelStatusFiles->width());
    StatusPanel* panels[] = {tab.PanelFoundFiles, tab.PanelSelectedFiles, tab.PanelSizeFiles, tab.PanelTimeFiles,
                             tab.PanelProgressFiles};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(panels[i]->x(), expected[i].Left) << i;
        EXPECT_EQ(panels[i]->width(), expected[i].Width) << i;
    }
    Main().close();
}

}  // namespace
}  // namespace marl
