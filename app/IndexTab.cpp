/*
 * Builds the Index tab as a fixed-height button strip above a vertical splitter, with the database
 * list and its four-part status strip in the upper pane and a horizontal splitter of folder tree
 * and file list in the lower one. The RulePanel rules keep the layout in step with size: each
 * resize of the main panel re-runs PanelDivideIndexResize, and each resize of the status strip
 * re-places its panels from IndexStatusLayout. Selection-model signals pass through
 * AnnounceFocusedRow into focusedDatabaseChanged. The tree switch either emits
 * treePreviewSwitchedOn or empties both browser widgets. ApplyLanguage reloads every caption from
 * its text key and makes both models report new headers.
 */
#include "app/IndexTab.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/LayoutRules.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "dbadmin/DatabaseListModel.h"
#include "settings/QtText.h"
#include "settings/UiText.h"
#include "views/ResultListModel.h"

namespace marl {

namespace {

// Serves both as the database pane's minimum height and as the floor for the upper splitter size
// in PanelDivideIndexResize.
constexpr int kUpperMinHeight = 120;
// Serves both as the minimum width of each side of the tree splitter and as the floor for the left
// size in PanelDivideIndexResize.
constexpr int kTreeSideMinWidth = 100;

// Buttons keep a fixed width but stretch vertically, so they fill the 45 px strip less its 5 px
// top and bottom margins.
QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumWidth(90);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

// A sunken vertical line that separates the button groups.
QFrame* MakeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    return line;
}

}  // namespace

// The button strip goes in first; the divide panel follows with stretch 1 and takes all the
// remaining height. Its rule is attached last because it resizes both splitters, and those exist
// only after the two panes are built.
IndexTab::IndexTab(QWidget* parent) : QWidget(parent) {
    setObjectName("IndexTabMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BuildButtonStrip());

    PanelDivideIndex = new RulePanel(this);
    PanelDivideIndex->setObjectName("PanelDivideIndex");
    auto* divideLayout = new QVBoxLayout(PanelDivideIndex);
    divideLayout->setContentsMargins(0, 0, 0, 0);
    SplitterIndexHor = new QSplitter(Qt::Vertical, PanelDivideIndex);
    SplitterIndexHor->setObjectName("SplitterIndexHor");
    SplitterIndexHor->setHandleWidth(6);
    // Panes cannot be collapsed, so dragging the handle stops at each pane's minimum size instead
    // of hiding the pane.
    SplitterIndexHor->setChildrenCollapsible(false);
    SplitterIndexHor->addWidget(BuildDatabasePane());
    SplitterIndexHor->addWidget(BuildTreePane());
    divideLayout->addWidget(SplitterIndexHor);
    layout->addWidget(PanelDivideIndex, 1);
    PanelDivideIndex->SetRule([this](QSize) { PanelDivideIndexResize(); });
}

QWidget* IndexTab::BuildButtonStrip() {
    PanelButtonIndex = new RulePanel(this);
    PanelButtonIndex->setObjectName("PanelButtonIndex");
    PanelButtonIndex->setFixedHeight(45);
    auto* layout = new QHBoxLayout(PanelButtonIndex);
    layout->setContentsMargins(4, 5, 4, 5);
    layout->setSpacing(4);
    BitBtnNewDB = MakeButton("BitBtnNewDB", "&New", PanelButtonIndex);
    BitBtnEditDB = MakeButton("BitBtnEditDB", "&Edit", PanelButtonIndex);
    BitBtnDeleteDB = MakeButton("BitBtnDeleteDB", "&Delete", PanelButtonIndex);
    BitBtnExportDB = MakeButton("BitBtnExportDB", "E&xport", PanelButtonIndex);
    BitBtnImportDB = MakeButton("BitBtnImportDB", "I&mport", PanelButtonIndex);
    BitBtnIndexDB = MakeButton("BitBtnIndexDB", "&Index", PanelButtonIndex);
    // The Index button gets more width than the 90 px given by MakeButton.
    BitBtnIndexDB->setMinimumWidth(110);
    layout->addWidget(BitBtnNewDB);
    layout->addWidget(BitBtnEditDB);
    layout->addWidget(BitBtnDeleteDB);
    layout->addWidget(MakeSeparator(PanelButtonIndex));
    layout->addWidget(BitBtnExportDB);
    layout->addWidget(BitBtnImportDB);
    layout->addWidget(MakeSeparator(PanelButtonIndex));
    layout->addWidget(BitBtnIndexDB);
    layout->addStretch(1);
    return PanelButtonIndex;
}

QWidget* IndexTab::BuildDatabasePane() {
    PanelIndexDB = new QWidget(this);
    PanelIndexDB->setObjectName("PanelIndexDB");
    PanelIndexDB->setMinimumHeight(kUpperMinHeight);
    auto* layout = new QVBoxLayout(PanelIndexDB);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    VSTIndexDB = new ListView("VSTIndexDB", PanelIndexDB);
    IndexModel = new DatabaseListModel(VSTIndexDB);
    VSTIndexDB->setModel(IndexModel);
    // Every column starts from the default spec. Columns 0 and 1 then get their own specs, and the
    // table below sets the first value of columns 2 to 10 and 20.
    std::vector<ColumnSpec> columns(DatabaseListModel::kColumnCount, ColumnSpec{100, -1, -1, false, true, true});
    columns[0] = {25, 25, 25, true, false, false};
    columns[1] = {25, -1, 35, false, true, true};
    const int shownWidths[][2] = {{2, 80},  {3, 150}, {4, 150}, {5, 150},  {6, 100},
                                  {7, 100}, {8, 150}, {9, 150}, {10, 100}, {20, 200}};
    for (const auto& [column, width] : shownWidths)
        columns[static_cast<size_t>(column)] = {width, -1, -1, true, true, true};
    VSTIndexDB->SetColumns(columns);
    VSTIndexDB->SetSortState(2, true);
    VSTIndexDB->SetSorter([this](int column, bool ascending) { IndexModel->Sort(column, ascending); });
    VSTIndexDB->SetStretchColumns({3, 4});  // "Database" and "Included Folder"
    // The status texts are supplied as a function instead of a fixed list, so StatusTextsOf is
    // evaluated again on each call.
    VSTIndexDB->SetCellTexts(2, [] {
        using namespace StatusCode;
        return StatusTextsOf(
            {Queued, DifferentDisk, PathNotFound, ScheduledCompleted, Completed, Working, ScheduledWorking, Damaged});
    });
    layout->addWidget(VSTIndexDB, 1);

    PanelStatusIndex = new RulePanel(PanelIndexDB);
    PanelStatusIndex->setObjectName("PanelStatusIndex");
    PanelStatusIndex->setFixedHeight(24);
    PanelIndexedDB = new StatusPanel("PanelIndexedDB", " Indexed:", PanelStatusIndex);
    PanelFileDB = new StatusPanel("PanelFileDB", " Item: ", PanelStatusIndex);
    PanelTimeDB = new StatusPanel("PanelTimeDB", " Time:", PanelStatusIndex);
    PanelDatabaseDB = new StatusPanel("PanelDatabaseDB", " Database:", PanelStatusIndex);
    // Places the panels left to right in the order Indexed, Item, Time, Database. Each is inset 1
    // px top and bottom, and negative widths are clamped to 0. The loop follows spans.size() while
    // the array holds four panels, so IndexStatusLayout must return at most four spans.
    PanelStatusIndex->SetRule([this](QSize size) {
        const std::vector<Span> spans = IndexStatusLayout(size.width());
        StatusPanel* panels[] = {PanelIndexedDB, PanelFileDB, PanelTimeDB, PanelDatabaseDB};
        for (size_t i = 0; i < spans.size(); ++i)
            panels[i]->setGeometry(spans[i].Left, 1, std::max(spans[i].Width, 0), size.height() - 2);
    });
    layout->addWidget(PanelStatusIndex);

    // A mouse press moves the focus before it selects the row (the key moves select first), so
    // the browser hears of the focused row again once that row is selected.
    QItemSelectionModel* selection = VSTIndexDB->selectionModel();
    // Repaints the viewport and announces the new current row, or -1 when there is none.
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        VSTIndexDB->viewport()->update();
        AnnounceFocusedRow(current.isValid() ? current.row() : -1);
    });
    // Re-announces only when the focused row has just become selected and the last announcement
    // saw it unselected. After a mouse press, currentRowChanged has already announced the row
    // unselected, so this handler announces it once more. With the keys, the selection moves first
    // while the old row is still current, and that row is no longer selected, so nothing is sent
    // twice.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = FocusedRow();
        if (row >= 0 && VSTIndexDB->selectionModel()->isRowSelected(row) && !m_announcedSelected)
            AnnounceFocusedRow(row);
    });
    return PanelIndexDB;
}

QWidget* IndexTab::BuildTreePane() {
    PanelTreeView = new QWidget(this);
    PanelTreeView->setObjectName("PanelTreeView");
    auto* layout = new QHBoxLayout(PanelTreeView);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterTreeView = new QSplitter(Qt::Horizontal, PanelTreeView);
    SplitterTreeView->setObjectName("SplitterTreeView");
    // This handle is wider than the 6 px handle of the vertical splitter.
    SplitterTreeView->setHandleWidth(11);
    SplitterTreeView->setChildrenCollapsible(false);
    layout->addWidget(SplitterTreeView);

    PanelFolderTreeView = new QFrame(SplitterTreeView);
    PanelFolderTreeView->setObjectName("PanelFolderTreeView");
    PanelFolderTreeView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PanelFolderTreeView->setMinimumWidth(kTreeSideMinWidth);
    auto* folderLayout = new QVBoxLayout(PanelFolderTreeView);
    folderLayout->setContentsMargins(1, 1, 1, 1);
    folderLayout->setSpacing(0);

    PanelTitleTree = new QFrame(PanelFolderTreeView);
    PanelTitleTree->setObjectName("PanelTitleTree");
    PanelTitleTree->setFixedHeight(24);
    PanelTitleTree->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* titleLayout = new QHBoxLayout(PanelTitleTree);
    titleLayout->setContentsMargins(4, 0, 6, 0);
    // The caption names the state the switch is in ("Off" until it is switched on).
    CheckBoxTreeView = new QCheckBox("Off", PanelTitleTree);
    CheckBoxTreeView->setObjectName("CheckBoxTreeView");
    PanelDBTree = new ClickLabel("Database Tree", PanelTitleTree);
    PanelDBTree->setObjectName("PanelDBTree");
    PanelDBTree->setAlignment(Qt::AlignCenter);
    // The lamp is 42 by 14 px and sits at the right end of the tree title bar.
    ProgressBarTreeView = new Lamp(PanelTitleTree, QSize(42, 14));
    ProgressBarTreeView->setObjectName("ProgressBarTreeView");
    titleLayout->addWidget(CheckBoxTreeView);
    titleLayout->addWidget(PanelDBTree, 1);
    titleLayout->addWidget(ProgressBarTreeView);
    folderLayout->addWidget(PanelTitleTree);

    TreeViewDB = new QTreeWidget(PanelFolderTreeView);
    TreeViewDB->setObjectName("TreeViewDB");
    TreeViewDB->setHeaderHidden(true);
    TreeViewDB->setRootIsDecorated(true);
    // The tree is read-only. With tab navigation off, the Tab key moves focus out of the tree
    // rather than between its items.
    TreeViewDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewDB->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeViewDB->setFrameStyle(QFrame::NoFrame);
    TreeViewDB->setTabKeyNavigation(false);
    folderLayout->addWidget(TreeViewDB, 1);
    SplitterTreeView->addWidget(PanelFolderTreeView);

    VSTreeView = new ListView("VSTreeView", SplitterTreeView);
    VSTreeView->setMinimumWidth(kTreeSideMinWidth);
    TreeFilesModel = new ResultListModel(ResultListModel::Variant::TreeFiles, VSTreeView);
    VSTreeView->setModel(TreeFilesModel);
    // Eleven columns: a fixed 34 px first column, six columns with their own widths, and four
    // whose first value is 0.
    VSTreeView->SetColumns({
        {34, 34, 34, true, false, false},
        {150, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {100, -1, -1, true, true, true},
        {100, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {0, 0, 10, false, false, true},
        {0, 0, 10, false, false, true},
        {0, 0, 10, false, false, true},
        {0, -1, -1, false, false, true},
    });
    VSTreeView->SetSortState(1, true);
    VSTreeView->SetSorter([this](int column, bool ascending) { TreeFilesModel->Sort(column, ascending); });
    VSTreeView->SetStretchColumns({1, 2});  // "Name" and "Folder"
    SplitterTreeView->addWidget(VSTreeView);
    // Any spare width goes to the file list. PanelDivideIndexResize still sets both sizes
    // explicitly on each resize.
    SplitterTreeView->setStretchFactor(1, 1);

    connect(CheckBoxTreeView, &QCheckBox::toggled, this, &IndexTab::CheckBoxTreeViewChange);
    return PanelTreeView;
}

// Worked example for a panel 200 px high: upper = max(100, 120) = 120 and lower = 200 − 120 − 6 =
// 74. For a panel 150 px wide: left = max(75, 100) = 100 and right = 150 − 100 − 11 = 39. Both
// remainders are clamped at 0.
void IndexTab::PanelDivideIndexResize() {
    const int height = PanelDivideIndex->height();
    const int upper = std::max(height / 2, kUpperMinHeight);
    SplitterIndexHor->setSizes({upper, std::max(height - upper - SplitterIndexHor->handleWidth(), 0)});
    const int width = PanelDivideIndex->width();
    const int left = std::max(width / 2, kTreeSideMinWidth);
    SplitterTreeView->setSizes({left, std::max(width - left - SplitterTreeView->handleWidth(), 0)});
}

// Runs on each toggle. The caption shows the current state, so it is rechosen here and again in
// ApplyLanguage. Switching off clears both the file model and the folder tree.
void IndexTab::CheckBoxTreeViewChange() {
    const bool on = CheckBoxTreeView->isChecked();
    CheckBoxTreeView->setText(QString::fromStdString(UiText(on ? "vCap1300" : "vCap1305")));
    if (on) {
        emit treePreviewSwitchedOn();
    } else {
        TreeFilesModel->Clear();
        TreeViewDB->clear();
    }
}

void IndexTab::SetGridLines(bool on) {
    VSTIndexDB->SetGridLines(on);
    VSTreeView->SetGridLines(on);
}

// Records whether the row was selected when announced, so the selectionChanged handler can tell
// when the same row needs announcing again.
void IndexTab::AnnounceFocusedRow(int row) {
    m_announcedSelected = row >= 0 && VSTIndexDB->selectionModel()->isRowSelected(row);
    emit focusedDatabaseChanged(row);
}

int IndexTab::FocusedRow() const {
    const QModelIndex current = VSTIndexDB->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Button and panel texts are reset to their rest captions, which also replaces the Index button
// text with its rest key.
void IndexTab::ApplyLanguage() {
    BitBtnNewDB->setText(TextOf("vCap1000"));
    BitBtnEditDB->setText(TextOf("vCap1010"));
    BitBtnDeleteDB->setText(TextOf("vCap1020"));
    BitBtnImportDB->setText(TextOf("vCap1030"));
    BitBtnExportDB->setText(TextOf("vCap1040"));
    BitBtnIndexDB->setText(TextOf("vCap1050"));
    PanelIndexedDB->setText(TextOf("vCap1200"));
    PanelFileDB->setText(TextOf("vCap1210"));
    PanelTimeDB->setText(TextOf("vCap1220"));
    PanelDatabaseDB->setText(TextOf("vCap1230"));
    CheckBoxTreeView->setText(TextOf(CheckBoxTreeView->isChecked() ? "vCap1300" : "vCap1305"));
    PanelDBTree->setText(TextOf("vCap1310"));
    // Emitting headerDataChanged across every column makes each view request its header texts
    // again in the new language.
    emit IndexModel->headerDataChanged(Qt::Horizontal, 0, IndexModel->columnCount() - 1);
    emit TreeFilesModel->headerDataChanged(Qt::Horizontal, 0, TreeFilesModel->columnCount() - 1);
}

// Falls back to the start of the first selected span when no row has focus.
int IndexTab::ChosenRow() const {
    const int focused = FocusedRow();
    if (focused >= 0) return focused;
    const std::vector<std::pair<int, int>> spans = VSTIndexDB->SelectedRowSpans();
    return spans.empty() ? -1 : spans.front().first;
}

}  // namespace marl
