/*
 * Builds the Search tab: a top bar with the query box and the search mode box, and below it a
 * splitter holding a scrolling options pane and the result pane. The options pane stacks the
 * search button with its switches, two roll-out panels for date and size limits and content text,
 * the database check list backed by SearchDbListModel, and the All/None/Invert strip; the result
 * pane holds the result list and five status panels. RulePanels place their children in lambdas
 * run from their current size, check boxes enable their controls through toggled slots, and
 * eventFilter turns Enter in the query or content box into a press of BitBtnSearch. ApplyLanguage
 * replaces the built-in English captions with the text table's, and the pane width accessors keep
 * a wished width until the splitter is first shown.
 */
#include "app/SearchTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/LayoutRules.h"
#include "ui/ListView.h"
#include "app/SearchDbListModel.h"
#include "ui/Widgets.h"
#include "core/Format.h"
#include "settings/QtText.h"
#include "settings/UiText.h"
#include "views/ResultListModel.h"

namespace marl {

namespace {

// Fixed width of the mode box; the query box gets what SearchBoxWidth leaves of the bar.
constexpr int kModeBoxWidth = 100;

// Offered in the query box's drop-down list only; the box starts with no current item, so none of
// these is searched until the user chooses it.
const QStringList kPresetQueries = {
    "*.txt",
    "*.jpg",
    "*.pdf",
    "*.mp3",
    "*.docx // *.doc",
    "*.xlsx // *.xls",
    "*.docx // *.doc // *.xlsx // *.xls // *.pdf",
    "*.txt // *.jpg",
    "*.exe <Windows> // *.jpg <Document> // *.dll",
    "*.txt // *.ini // *.doc // *.lng",
    "*.mp3 // *.mp4 // *.avi // *.mov",
    "*.bmp // *.png // *.pnm // *.pgm // *.pbm // *.pbm // *.jpg // *.jpeg // *.gif // *.psd // *.pdd // *.pcx // "
    "*.tga",
};

// Offered in the content box's drop-down list; the last entry is given as UTF-8 bytes and read by
// QString::fromUtf8.
const QStringList kPresetContents = {
    "Database",
    "Country Database",
    "Country // Database",
    "London Travel // Cars",
    "Italy // Rome",
    QString::fromUtf8(
        "\xd0\x91\xd0\xb0\xd0\xb7\xd0\xb8 \xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb8 // "
        "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9 // "
        "\xd9\x82\xd8\xa7\xd8\xb9\xd8\xaf\xd8\xa9 \xd8\xa7\xd9\x84\xd8\xa8\xd9\x8a\xd8\xa7\xd9\x86\xd8\xa7\xd8\xaa"),
};

// Order matters: the search reads the unit box's current index and hands it to SizeLimitBytes, so
// index 0 is "Bytes", 1 is "KB" and so on.
const QStringList kSizeUnits = {"Bytes", "KB", "MB", "GB", "TB"};

QCheckBox* MakeCheck(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Starts on "KB" and disabled; CheckSizeChange enables it together with the size edits.
QComboBox* MakeUnitBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(kSizeUnits);
    box->setCurrentText("KB");
    box->setEnabled(false);
    return box;
}

// Starts as "0" and disabled; the one DigitsOnlyFilter passed in serves both size edits and is
// parented to the tab, not to the edit.
QLineEdit* MakeSizeEdit(const QString& name, QWidget* parent, DigitsOnlyFilter* filter) {
    auto* edit = new QLineEdit("0", parent);
    edit->setObjectName(name);
    edit->setEnabled(false);
    edit->installEventFilter(filter);
    return edit;
}

// Shows the system locale's short date format and starts disabled; the search later reads only the
// date part, taken as the start of that day.
QDateTimeEdit* MakeDatePicker(const QString& name, QWidget* parent) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    picker->setEnabled(false);
    return picker;
}

}  // namespace

SearchTab::SearchTab(QWidget* parent) : QWidget(parent) {
    setObjectName("SearchTabMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BuildSearchBar());

    SplitterSearch = new QSplitter(Qt::Horizontal, this);
    SplitterSearch->setObjectName("SplitterSearch");
    // An 11-pixel handle, with no pane allowed to collapse, so neither side can be dragged away
    // entirely.
    SplitterSearch->setHandleWidth(11);
    SplitterSearch->setChildrenCollapsible(false);
    SplitterSearch->addWidget(BuildOptionsPane());
    SplitterSearch->addWidget(BuildResultPane());
    // Stretch 0 and 1: when the window widens only the result pane grows, and the options pane
    // keeps its width.
    SplitterSearch->setStretchFactor(0, 0);
    SplitterSearch->setStretchFactor(1, 1);
    // Only a wish until the splitter is shown; SetSearchPaneWidth uses the same 600 for the result
    // pane while it cannot read real sizes.
    SplitterSearch->setSizes({kSearchPaneMinWidth, 600});
    // Lets eventFilter notice the splitter's first Show, after which SearchPaneWidth trusts the
    // pane's real width.
    SplitterSearch->installEventFilter(this);
    layout->addWidget(SplitterSearch, 1);
}

QWidget* SearchTab::BuildSearchBar() {
    PanelMainSearch = new RulePanel(this);
    PanelMainSearch->setObjectName("PanelMainSearch");
    PanelMainSearch->setFixedHeight(38);

    ComboTypeYourSearch = new QComboBox(PanelMainSearch);
    ComboTypeYourSearch->setObjectName("ComboTypeYourSearch");
    ComboTypeYourSearch->setEditable(true);
    ComboTypeYourSearch->setInsertPolicy(QComboBox::NoInsert);
    ComboTypeYourSearch->addItems(kPresetQueries);
    // The box searches exactly what was typed: no completion from the presets, which stay in
    // the drop-down list.
    ComboTypeYourSearch->setCompleter(nullptr);
    // The design text is a placeholder: greyed, gone as soon as the user types.
    ComboTypeYourSearch->setCurrentIndex(-1);
    // m_queryDesignText is set again by ApplyLanguage, which also renews this placeholder.
    ComboTypeYourSearch->lineEdit()->setPlaceholderText(m_queryDesignText);

    ComboBoxTypeSearch = new QComboBox(PanelMainSearch);
    ComboBoxTypeSearch->setObjectName("ComboBoxTypeSearch");
    // Item order must stay: ReadRequest turns the index, clamped to 0..3, into the search mode,
    // and ApplyLanguage renames items 0 to 3 in this same order.
    ComboBoxTypeSearch->addItems({"Full", "Classic", "Fuzzy", "Sensitive"});
    ComboBoxTypeSearch->setCurrentIndex(0);

    // Enter in the query box presses the search button (see eventFilter).
    ComboTypeYourSearch->installEventFilter(this);
    ComboTypeYourSearch->lineEdit()->installEventFilter(this);

    // Centres both boxes vertically and sets them side by side with 6-pixel gaps; with the bar's
    // fixed 38 pixels and a box height of, say, 24, top is (38 - 24) / 2 = 7. A negative computed
    // width gives a zero-wide query box.
    PanelMainSearch->SetRule([this](QSize size) {
        const int boxHeight = ComboTypeYourSearch->sizeHint().height();
        const int top = (size.height() - boxHeight) / 2;
        const int boxWidth = SearchBoxWidth(size.width(), kModeBoxWidth);
        ComboTypeYourSearch->setGeometry(6, top, std::max(boxWidth, 0), boxHeight);
        ComboBoxTypeSearch->setGeometry(6 + boxWidth + 6, top, kModeBoxWidth, boxHeight);
    });
    return PanelMainSearch;
}

QWidget* SearchTab::BuildOptionsPane() {
    // The pane scrolls when the opened roll-out panels need more height than the window has,
    // so that no control is ever squeezed below its size.
    auto* pane = new QScrollArea(this);
    pane->setObjectName("PanelSearchScroll");
    pane->setWidgetResizable(true);
    pane->setFrameStyle(QFrame::NoFrame);
    // With the minimum and maximum widths below, the pane never scrolls sideways and stays between
    // kSearchPaneMinWidth and kSearchPaneMaxWidth however far the splitter is dragged.
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setMinimumWidth(kSearchPaneMinWidth);
    pane->setMaximumWidth(kSearchPaneMaxWidth);
    PanelSearch = new QWidget(pane);
    PanelSearch->setObjectName("PanelSearch");
    pane->setWidget(PanelSearch);
    auto* layout = new QVBoxLayout(PanelSearch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto* buttonPanel = new QFrame(PanelSearch);
    buttonPanel->setObjectName("PanelBitBtnSearch");
    buttonPanel->setFixedHeight(60);
    auto* buttonLayout = new QHBoxLayout(buttonPanel);
    buttonLayout->setContentsMargins(4, 6, 4, 6);
    // The ampersand gives the button an Alt+S mnemonic; ApplyLanguage and the search run later
    // replace this text from the text table.
    BitBtnSearch = MakeButton("BitBtnSearch", "&Search", buttonPanel);
    BitBtnSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A bold copy of the button's own font, so the inherited size and family stay.
    QFont bigger = BitBtnSearch->font();
    bigger.setBold(true);
    BitBtnSearch->setFont(bigger);
    buttonLayout->addWidget(BitBtnSearch);
    // The search's switches stand in a column right of the button, so that the pane keeps its
    // height at the window's smallest size.
    SearchSwitches = new QVBoxLayout;
    SearchSwitches->setSpacing(2);
    CheckInstant = MakeCheck("CheckInstant", "As you type", buttonPanel);
    // Search as you type starts switched on.
    CheckInstant->setChecked(true);
    SearchSwitches->addWidget(CheckInstant);
    buttonLayout->addLayout(SearchSwitches);
    layout->addWidget(buttonPanel);

    // Each roll-out panel is created by its builder and only then added, so the builders must run
    // first; the adding order is the top-to-bottom order in the pane.
    BuildDateSizePanel();
    layout->addWidget(JvRollOut1);
    BuildTextPanel();
    layout->addWidget(JvRollOut2);

    PanelWinMacLinux = new QLabel("Select Database to Search", PanelSearch);
    PanelWinMacLinux->setObjectName("PanelWinMacLinux");
    PanelWinMacLinux->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    PanelWinMacLinux->setAlignment(Qt::AlignCenter);
    PanelWinMacLinux->setFixedHeight(24);
    layout->addWidget(PanelWinMacLinux);

    VSTSearchDB = new ListView("VSTSearchDB", PanelSearch);
    // The model is a child of the list view, so it is destroyed with the view.
    SearchDbModel = new SearchDbListModel(VSTSearchDB);
    VSTSearchDB->setModel(SearchDbModel);
    // One spec per model column, seven as in kColumnCount; the first is the fixed 25-pixel check
    // box column, and the bookkeeping columns 4 to 6 differ from columns 1 to 3 only in their
    // fourth field.
    VSTSearchDB->SetColumns({
        {25, 25, 25, true, false, false},
        {80, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {75, -1, -1, true, true, true},
        {100, -1, -1, false, true, true},
        {100, -1, -1, false, true, true},
        {100, -1, -1, false, true, true},
    });
    // SearchDbListModel::Sort ignores the request while a search or indexing run is active, so a
    // header click then leaves the rows as they are.
    VSTSearchDB->SetSorter([this](int column, bool ascending) { SearchDbModel->Sort(column, ascending); });
    // The pane is narrow: the names give way rather than the list scrolling sideways.
    VSTSearchDB->SetStretchColumns({2}, true);
    // The Status column is given the texts of the four codes a run writes into it: queued,
    // searching, stopped and finished.
    VSTSearchDB->SetCellTexts(1, [] {
        return StatusTextsOf({StatusCode::Queued, StatusCode::Searching, StatusCode::Stopped, StatusCode::Finish});
    });
    // At least 24 + 3 * 21 + 4 = 91 pixels; with stretch 1 the list also takes whatever height the
    // pane has left.
    VSTSearchDB->setMinimumHeight(24 + 3 * 21 + 4);
    layout->addWidget(VSTSearchDB, 1);

    layout->addWidget(BuildDatabaseStrip());
    return pane;
}

void SearchTab::BuildDateSizePanel() {
    JvRollOut1 = new RolloutPanel("JvRollOut1", "Date - Size Select", PanelSearch);
    QWidget* content = JvRollOut1->Content();
    content->setObjectName("PanelDateSize");
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    CheckDate = MakeCheck("CheckDate", "Date Select", content);
    DateTimePicker01 = MakeDatePicker("DateTimePicker01", content);
    DateTimePicker02 = MakeDatePicker("DateTimePicker02", content);
    CheckSize = MakeCheck("CheckSize", "Size Select", content);
    // Parented to the tab, and one instance serves both size edits.
    auto* digitsOnly = new DigitsOnlyFilter(this);
    EditSize01 = MakeSizeEdit("EditSize01", content, digitsOnly);
    EditSize02 = MakeSizeEdit("EditSize02", content, digitsOnly);
    ComboSize01 = MakeUnitBox("ComboSize01", content);
    ComboSize02 = MakeUnitBox("ComboSize02", content);

    // Row 0 holds the date check box across all four columns, row 1 the two pickers at two columns
    // each, row 2 the size check box, and row 3 edit and unit for the lower and upper limits; only
    // columns 0 and 2 stretch, so the edits widen while the unit boxes keep their size.
    grid->addWidget(CheckDate, 0, 0, 1, 4);
    grid->addWidget(DateTimePicker01, 1, 0, 1, 2);
    grid->addWidget(DateTimePicker02, 1, 2, 1, 2);
    grid->addWidget(CheckSize, 2, 0, 1, 4);
    grid->addWidget(EditSize01, 3, 0);
    grid->addWidget(ComboSize01, 3, 1);
    grid->addWidget(EditSize02, 3, 2);
    grid->addWidget(ComboSize02, 3, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // The slots read the check box state themselves rather than the toggled argument, so they can
    // also be called directly.
    connect(CheckDate, &QCheckBox::toggled, this, &SearchTab::CheckDateChange);
    connect(CheckSize, &QCheckBox::toggled, this, &SearchTab::CheckSizeChange);
}

void SearchTab::BuildTextPanel() {
    JvRollOut2 = new RolloutPanel("JvRollOut2", "Text Select", PanelSearch);
    QWidget* content = JvRollOut2->Content();
    content->setObjectName("PanelText");
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(4, 4, 4, 4);
    PageControlText = new QTabWidget(content);
    PageControlText->setObjectName("PageControlText");
    auto* page = new QWidget(PageControlText);
    page->setObjectName("TabSheetText");
    PageControlText->addTab(page, "Text");
    contentLayout->addWidget(PageControlText);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    CheckText = MakeCheck("CheckText", "Content", page);
    ComboTypeYourContent = new QComboBox(page);
    ComboTypeYourContent->setObjectName("ComboTypeYourContent");
    ComboTypeYourContent->setEditable(true);
    ComboTypeYourContent->setInsertPolicy(QComboBox::NoInsert);
    ComboTypeYourContent->addItems(kPresetContents);
    ComboTypeYourContent->setCompleter(nullptr);
    // The design text is real edit text, not a placeholder: ReadRequest takes currentText as the
    // content to find, so an untouched box searches for this very text once the content check box
    // is on.
    ComboTypeYourContent->setEditText(m_contentDesignText);
    // Disabled, like the case and whole-word boxes below, until CheckTextChange enables them.
    ComboTypeYourContent->setEnabled(false);
    CheckCase = MakeCheck("CheckCase", "Case Sensitive", page);
    CheckCase->setEnabled(false);
    CheckWhole = MakeCheck("CheckWhole", "Whole Words Only", page);
    CheckWhole->setEnabled(false);
    // One check box per row: translated captions are often too long to share the pane's width.
    grid->addWidget(CheckText, 0, 0);
    grid->addWidget(ComboTypeYourContent, 1, 0);
    grid->addWidget(CheckCase, 2, 0);
    grid->addWidget(CheckWhole, 3, 0);

    connect(CheckText, &QCheckBox::toggled, this, &SearchTab::CheckTextChange);
    // Enter here also presses the search button; both the combo box and its line edit are watched,
    // for the reason given in eventFilter.
    ComboTypeYourContent->installEventFilter(this);
    ComboTypeYourContent->lineEdit()->installEventFilter(this);
}

QWidget* SearchTab::BuildDatabaseStrip() {
    PanelSelectSButtonDB = new RulePanel(PanelSearch);
    PanelSelectSButtonDB->setObjectName("PanelSelectSButtonDB");
    PanelSelectSButtonDB->setFixedHeight(32);
    BitBtnAllDB = MakeButton("BitBtnAllDB", "&All", PanelSelectSButtonDB);
    BitBtnNoneDB = MakeButton("BitBtnNoneDB", "N&one", PanelSelectSButtonDB);
    BitBtnInverDB = MakeButton("BitBtnInverDB", "In&vert", PanelSelectSButtonDB);
    // The spans are matched to the buttons in the order All, None, Invert, each inset one pixel at
    // the top and bottom of the 32-pixel strip.
    PanelSelectSButtonDB->SetRule([this](QSize size) {
        const std::vector<Span> spans = AllNoneInvertLayout(size.width());
        QPushButton* buttons[] = {BitBtnAllDB, BitBtnNoneDB, BitBtnInverDB};
        for (size_t i = 0; i < spans.size(); ++i)
            buttons[i]->setGeometry(spans[i].Left, 1, spans[i].Width, size.height() - 2);
    });
    connect(BitBtnAllDB, &QPushButton::clicked, this, &SearchTab::BitBtnAllDBClick);
    connect(BitBtnNoneDB, &QPushButton::clicked, this, &SearchTab::BitBtnNoneDBClick);
    connect(BitBtnInverDB, &QPushButton::clicked, this, &SearchTab::BitBtnInverDBClick);
    return PanelSelectSButtonDB;
}

QWidget* SearchTab::BuildResultPane() {
    PanelResults = new QWidget(this);
    PanelResults->setObjectName("PanelResults");
    auto* layout = new QVBoxLayout(PanelResults);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    VSTSelectFilesINFO = new ListView("VSTSelectFilesINFO", PanelResults);
    VSTSelectFilesINFO->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Also a child of its view, so it is destroyed with it.
    ResultModel = new ResultListModel(ResultListModel::Variant::Results, VSTSelectFilesINFO);
    VSTSelectFilesINFO->setModel(ResultModel);
    // Eleven column specs; the last four start at zero width.
    VSTSelectFilesINFO->SetColumns({
        {75, 34, 150, true, false, false},
        {150, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {100, -1, -1, true, true, true},
        {100, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {150, -1, -1, true, true, true},
        {0, 0, 1000, false, false, true},
        {0, 0, 1000, false, false, true},
        {0, 0, 1000, false, false, true},
        {0, 0, 1000, false, false, true},
    });
    // Sets only the header's sort column and glyph; the run's Finish fills the rows in extension
    // order and leaves this state alone.
    VSTSelectFilesINFO->SetSortState(ResultField::Name, true);
    VSTSelectFilesINFO->SetStretchColumns({ResultField::Name, ResultField::Folder});
    VSTSelectFilesINFO->SetSorter([this](int column, bool ascending) { ResultModel->Sort(column, ascending); });
    layout->addWidget(VSTSelectFilesINFO, 1);

    PanelStatusFiles = new RulePanel(PanelResults);
    PanelStatusFiles->setObjectName("PanelStatusFiles");
    PanelStatusFiles->setFixedHeight(24);
    PanelFoundFiles = new StatusPanel("PanelFoundFiles", " Found:", PanelStatusFiles);
    PanelSelectedFiles = new StatusPanel("PanelSelectedFiles", " Selected:", PanelStatusFiles);
    PanelSizeFiles = new StatusPanel("PanelSizeFiles", " Size:", PanelStatusFiles);
    PanelTimeFiles = new StatusPanel("PanelTimeFiles", " Time:", PanelStatusFiles);
    PanelProgressFiles = new StatusPanel("PanelProgressFiles", " Progress: ", PanelStatusFiles);
    const std::vector<StatusPanel*> panels = {PanelFoundFiles, PanelSelectedFiles, PanelSizeFiles, PanelTimeFiles,
                                              PanelProgressFiles};
    // The panels get the widths their captions need where the Progress panel can spare them
    // (it needs no more than its label), so a count is shown whole whenever it can be.
    PanelStatusFiles->SetRule([this, panels](QSize size) {
        std::vector<int> needed;
        for (StatusPanel* panel : panels) needed.push_back(panel->NeededWidth(panel->text()));
        needed.back() = PanelProgressFiles->NeededWidth(PanelProgressFiles->Label());
        const std::vector<Span> spans = FitResultStatusPanels(ResultStatusLayout(size.width()), needed);
        for (size_t i = 0; i < spans.size(); ++i)
            panels[i]->setGeometry(spans[i].Left, 1, std::max(spans[i].Width, 0), size.height() - 2);
    });
    // Any caption change reruns the rule, so the widths follow new counts and paths at once.
    for (StatusPanel* panel : panels)
        connect(panel, &StatusPanel::captionChanged, PanelStatusFiles, &RulePanel::ApplyRule);
    layout->addWidget(PanelStatusFiles);

    // A selection change recounts the selected rows and, when there are some, sums their size
    // again.
    connect(VSTSelectFilesINFO->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SearchTab::VSTSelectFilesINFOChange);
    // Inserts, removals and resets only recount the selection; the Size panel keeps its caption.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(ResultModel, signal, this, &SearchTab::VSTSelectFilesINFOStructureChange);
    connect(ResultModel, &QAbstractItemModel::modelReset, this, &SearchTab::VSTSelectFilesINFOStructureChange);
    return PanelResults;
}

void SearchTab::CheckDateChange() {
    // ReadRequest reads the pickers only while this box is ticked, so disabling them keeps the
    // chosen dates for later.
    const bool on = CheckDate->isChecked();
    DateTimePicker01->setEnabled(on);
    DateTimePicker02->setEnabled(on);
}

void SearchTab::CheckSizeChange() {
    const bool on = CheckSize->isChecked();
    // The edits and unit boxes switch together; their values stay while disabled, and ReadRequest
    // reads them only while CheckSize is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{EditSize01, EditSize02, ComboSize01, ComboSize02})
        w->setEnabled(on);
}

void SearchTab::CheckTextChange() {
    const bool on = CheckText->isChecked();
    // The content box and both option boxes switch together, and ReadRequest reads them only while
    // CheckText is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboTypeYourContent, CheckWhole, CheckCase}) w->setEnabled(on);
}

void SearchTab::BitBtnAllDBClick() {
    SearchDbModel->CheckAll();
}
void SearchTab::BitBtnNoneDBClick() {
    SearchDbModel->CheckNone();
}
void SearchTab::BitBtnInverDBClick() {
    SearchDbModel->Invert();
}

// Recounts only the selected rows from the view; unlike VSTSelectFilesINFOChange it leaves the
// Size panel as it is.
void SearchTab::VSTSelectFilesINFOStructureChange() {
    PanelSelectedFiles->SetCaption(QString::fromStdString(UiText("vCap0610")),
                                   QString::fromStdString(FormatCount(VSTSelectFilesINFO->SelectedRowCount())));
}

void SearchTab::VSTSelectFilesINFOChange() {
    const std::vector<std::pair<int, int>> spans = VSTSelectFilesINFO->SelectedRowSpans();
    int count = 0;
    // Spans are inclusive row ranges: spans (0, 2) and (5, 5) give 3 + 1 = 4 rows.
    for (const auto& [first, last] : spans) count += last - first + 1;
    PanelSelectedFiles->SetCaption(QString::fromStdString(UiText("vCap0610")),
                                   QString::fromStdString(FormatCount(count)));
    if (count == 0) return;  // the Size panel keeps its last caption
    const std::int64_t sum = ResultModel->SizeOfRows(spans);
    PanelSizeFiles->SetCaption(QString::fromStdString(UiText("vCap0620")),
                               QString::fromStdString(sum < 1 ? "0 Bytes" : FormatSize(sum)));
}

// Both lists follow one setting.
void SearchTab::SetGridLines(bool on) {
    VSTSearchDB->SetGridLines(on);
    VSTSelectFilesINFO->SetGridLines(on);
}

bool SearchTab::eventFilter(QObject* watched, QEvent* event) {
    // Set on the first Show and never cleared; SearchPaneWidth and SetSearchPaneWidth rely on it
    // to know the splitter's sizes are real.
    if (watched == SplitterSearch && event->type() == QEvent::Show) m_splitterShown = true;
    // Enter in the query or content box presses the search button once. The key is taken where
    // it arrives: at the combo box, which holds the focus and hands keys on to its line edit, or
    // at the line edit itself, which would pass an Enter back to the combo box and so get it twice.
    const bool box = watched == ComboTypeYourSearch || watched == ComboTypeYourSearch->lineEdit() ||
                     watched == ComboTypeYourContent || watched == ComboTypeYourContent->lineEdit();
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() runs the button's clicked handlers as a mouse press would; returning true
            // keeps the key from reaching the box, so it is neither handled there nor passed on.
            BitBtnSearch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Before the first show this is the width last given to SetSearchPaneWidth, after clamping.
int SearchTab::SearchPaneWidth() const {
    // The pane's own width: the splitter may remember a wish its size limits did not allow.
    return m_splitterShown ? SplitterSearch->widget(0)->width() : m_wantedPaneWidth;
}

// Keeps the result pane's share of the total: with a clamped width of 300 and real sizes 250 +
// 750, the total 1000 gives {300, 700}; before the first show, or when the total is no more than
// 300, it becomes 300 + 600 = 900 and the sizes are {300, 600}.
void SearchTab::SetSearchPaneWidth(int width) {
    const int left = ClampSearchPaneWidth(width);
    m_wantedPaneWidth = left;
    const QList<int> sizes = SplitterSearch->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (!m_splitterShown || total <= left) total = left + 600;
    SplitterSearch->setSizes({left, total - left});
}

void SearchTab::ApplyLanguage() {
    // The query box's placeholder and the content box's design text follow the language; what
    // the user typed or chose stays.
    m_queryDesignText = TextOf("vCap0060");
    ComboTypeYourSearch->lineEdit()->setPlaceholderText(m_queryDesignText);
    PanelMainSearch->ApplyRule();  // the query box's width is recomputed
    // Same order as the items added in BuildSearchBar: Full, Classic, Fuzzy, Sensitive.
    const char* const modeKeys[] = {"vCap6090", "vCap6100", "vCap6110", "vCap6120"};
    for (int i = 0; i < 4; ++i) ComboBoxTypeSearch->setItemText(i, TextOf(modeKeys[i]));
    BitBtnSearch->setText(TextOf("vCap0100"));
    CheckInstant->setText(TextOf("vCap9850"));
    CheckDate->setText(TextOf("vCap0110"));
    CheckSize->setText(TextOf("vCap0120"));
    JvRollOut1->HeaderButton()->setText(TextOf("vCap0130"));
    JvRollOut2->HeaderButton()->setText(TextOf("vCap0140"));
    CheckText->setText(TextOf("vCap0300"));
    const QString content = TextOf("vCap0310");
    // The comparison must use the old design text, so m_contentDesignText is updated only after
    // it; with the two lines swapped the box would never match and would keep the previous
    // language's text.
    if (ComboTypeYourContent->currentText() == m_contentDesignText) ComboTypeYourContent->setEditText(content);
    m_contentDesignText = content;
    CheckWhole->setText(TextOf("vCap0320"));
    CheckCase->setText(TextOf("vCap0330"));
    PanelWinMacLinux->setText(TextOf("vCap0400"));
    BitBtnAllDB->setText(TextOf("vCap0440"));
    BitBtnNoneDB->setText(TextOf("vCap0450"));
    BitBtnInverDB->setText(TextOf("vCap0460"));
    // The labels change; the counts and the time of the results shown stay.
    PanelFoundFiles->SetLabel(TextOf("vCap0600"));
    PanelSelectedFiles->SetLabel(TextOf("vCap0610"));
    PanelSizeFiles->SetLabel(TextOf("vCap0620"));
    PanelTimeFiles->SetLabel(TextOf("vCap0630"));
    PanelProgressFiles->SetLabel(TextOf("vCap0640"));
    // The models read their titles from the text table; the headers only need to ask again.
    emit SearchDbModel->headerDataChanged(Qt::Horizontal, 0, SearchDbModel->columnCount() - 1);
    emit ResultModel->headerDataChanged(Qt::Horizontal, 0, ResultModel->columnCount() - 1);
}

}  // namespace marl
