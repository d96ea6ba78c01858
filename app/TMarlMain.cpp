/*
 * Builds the main window: a tab control with the Search, Index Menu and Help tabs, the Setup and
 * About links in its corner, the help bar, the tray icon with its menu, and the index and schedule
 * timers. The constructor then binds help texts, runs the Install steps and FormCreate, and only
 * then starts the schedule timer. The index and search database lists both draw on the catalogue
 * in the databases folder, and they are always reset together. AdoptCatalogue merges a fresh
 * catalogue into the index rows and keeps each row's status and schedule. It also keeps the
 * selection when rows come or go. Minimizing sends the window to the tray when one exists, and a
 * tray click brings it back maximized.
 */
#include "app/TMarlMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ui/AppState.h"
#include "app/DiskStates.h"
#include "app/HelpBar.h"
#include "app/HelpTab.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "ui/Notices.h"
#include "app/Resources.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/Startup.h"
#include "app/TAboutMain.h"
#include "ui/Widgets.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "search/SearchRun.h"
#include "settings/TSetupMain.h"
#include "settings/UiText.h"
#include "views/ResultListModel.h"
#include "views/TChangePathMain.h"
#include "views/TOpen10Main.h"

namespace marl {

namespace {

// The window opens at this size and can never be shrunk below it.
constexpr int kDesignWidth = 938;
constexpr int kDesignHeight = 400;

// Both database lists are rebuilt together; the views learn of it even when the reader fails.
class ListsReset {
public:
    // Both models must be non-null; they begin their reset index first and end it search first, so
    // the two resets nest.
    ListsReset(DatabaseListModel* index, SearchDbListModel* search) : m_index(index), m_search(search) {
        m_index->BeginReset();
        m_search->BeginReset();
    }
    // Runs on every way out of the enclosing scope, so each BeginReset is paired with exactly one
    // EndReset.
    ~ListsReset() {
        m_search->EndReset();
        m_index->EndReset();
    }
    // Copying is deleted so that no second destructor can end the resets twice.
    ListsReset(const ListsReset&) = delete;
    ListsReset& operator=(const ListsReset&) = delete;

private:
    DatabaseListModel* m_index;
    SearchDbListModel* m_search;
};

// Selects again the rows of the given RealNames and makes the named one current.
void RestoreSelection(ListView* list, const std::vector<DatabaseEntry>& rows,
                      const std::unordered_set<std::string>& selected, const std::string& currentName) {
    QItemSelectionModel* selection = list->selectionModel();
    // Without a selection model, nothing is restored.
    if (!selection) return;
    QAbstractItemModel* model = list->model();
    QItemSelection items;
    int currentRow = -1;
    // Position i in rows is row i of the model, so a selected RealName selects its row across
    // every column.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        if (selected.count(rows[i].RealName) != 0)
            items.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
        // An empty currentName leaves currentRow at -1, so the current index is not moved.
        if (!currentName.empty() && rows[i].RealName == currentName) currentRow = r;
    }
    // NoUpdate moves the current index without touching the selection. ClearAndSelect then
    // replaces the old selection entirely: if rows 0 and 2 were selected and the saved names now
    // sit at rows 1 and 3, only rows 1 and 3 end up selected.
    if (currentRow >= 0) selection->setCurrentIndex(model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    selection->select(items, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

// Null pointers are skipped, so this is safe to call before every window exists. Version and
// DBPathError are not in the list.
std::vector<QWidget*> AppWindows::FontWindows() const {
    std::vector<QWidget*> windows;
    for (QWidget* w : std::initializer_list<QWidget*>{Setup, NewDB, EditDB, About, DeleteDB, ExportDB, StopIndex, ImportDB,
                                                       StopSearch, Open10, Successful, ChangePath})
        if (w) windows.push_back(w);
    return windows;
}

TMarlMain::TMarlMain(AppState& state) : QWidget(nullptr), m_state(state) {
    setObjectName("TMarlMain");
    setWindowIcon(ProgramIcon());
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kDesignWidth, kDesignHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    Search = new SearchTab(PageControl1);
    Index = new IndexTab(PageControl1);
    Help = new HelpTab(PageControl1);
    PageControl1->addTab(Search, "Search");
    PageControl1->addTab(Index, "Index Menu");
    PageControl1->addTab(Help, "Help");
    // BuildLinks creates StaticTextSetup and StaticTextAbout, so it must run before the connects
    // below use them.
    PageControl1->setCornerWidget(BuildLinks(), Qt::TopRightCorner);
    layout->addWidget(PageControl1, 1);
    StatusHelp = new HelpBar(this);
    layout->addWidget(StatusHelp);

    PopupTh = new QMenu(this);
    PopupTh->setObjectName("PopupTh");
    ShowMarl = PopupTh->addAction(QString::fromStdString(UiText("vCap9000")));
    ShowMarl->setObjectName("ShowMarl");
    TrayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    TrayIcon->setObjectName("TrayIcon");
    TrayIcon->setToolTip(QString::fromUtf8(kProgramName));
    TrayIcon->setContextMenu(PopupTh);
    // The default asks the platform each time it is called; being a std::function, it can be
    // replaced.
    SystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    // TimerIndex is only created here; unlike TimerScheduled, it is not started in this
    // constructor.
    TimerIndex = new QTimer(this);
    TimerIndex->setObjectName("TimerIndex");
    TimerIndex->setInterval(250);
    TimerScheduled = new QTimer(this);
    TimerScheduled->setObjectName("TimerScheduled");
    TimerScheduled->setInterval(5000);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TMarlMain::PageControl1Change);
    // The Setup click goes through RunHandler, while the About click is connected directly.
    connect(StaticTextSetup, &ClickLabel::clicked, this,
            [this] { RunHandler(this, [this] { StaticTextSetupClick(); }); });
    connect(StaticTextAbout, &ClickLabel::clicked, this, &TMarlMain::StaticTextAboutClick);
    connect(ShowMarl, &QAction::triggered, this, &TMarlMain::TrayIconClick);
    // Only a single or double click restores the window; a context click opens PopupTh instead.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) TrayIconClick();
    });
    // Sorting the database list would move the rows an index run walks.
    Index->VSTIndexDB->SetClickGuard([this] {
        if (!AppRunState().IndexingActive) return true;
        if (m_windows && m_windows->StopIndex) OpenModal(*m_windows->StopIndex);
        return false;
    });
    // Needs the tabs, links and help bar created above.
    BindHelpTexts();
    InstallRuns();
    InstallViews();
    InstallDatabaseButtons();
    InstallShortcuts();
    FormCreate();
    // Created after FormCreate, so the folders have been prepared and the run state reset by the
    // time it exists.
    Disks = new DiskStates(*this);
    // The five-second schedule tick starts last, after every part it may touch has been built.
    TimerScheduled->start();
}

TMarlMain::~TMarlMain() {
    // Closing the window takes the focus from the query box, whose editor then reports the end of
    // an edit; nothing may act on that while this window is half destroyed.
    if (Search) {
        // disconnect() with no arguments drops every connection of the editor and of the combo
        // box.
        Search->ComboTypeYourSearch->lineEdit()->disconnect();
        Search->ComboTypeYourSearch->disconnect();
    }
}

QWidget* TMarlMain::BuildLinks() {
    auto* links = new QWidget(this);
    links->setObjectName("PanelLinks");
    auto* layout = new QHBoxLayout(links);
    layout->setContentsMargins(8, 0, 6, 2);
    layout->setSpacing(14);
    StaticTextSetup = new ClickLabel("Setup", links);
    StaticTextSetup->setObjectName("StaticTextSetup");
    StaticTextAbout = new ClickLabel("About", links);
    StaticTextAbout->setObjectName("StaticTextAbout");
    // Underlining the text and giving it the palette's Link colour makes both labels look like
    // links.
    for (ClickLabel* link : {StaticTextSetup, StaticTextAbout}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette pal = link->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
        link->setPalette(pal);
        layout->addWidget(link);
    }
    return links;
}

void TMarlMain::FormCreate() {
    setWindowTitle(QString::fromUtf8(kMainCaption));
    // Folders starts as a copy of Chosen; later changes to Folders leave Chosen as it was.
    m_state.Folders = m_state.Chosen;
    Help->SetLanguageFolders(m_state.Folders.Lang);
    // Installed, the user's own folders may not exist yet (a new account, a first start).
    PrepareUserFolders(m_state.Folders);
    CreateFolderOneLevel(m_state.Folders.Databases);
    // A link (or a file) where the scratch folder belongs is removed itself, never followed,
    // and the user is told, since something planted it there.
    if (EmptyTmpFolder(m_state.Folders.Tmp) == TmpFolderFound::LinkOrFile)
        ShowError(this, QString::fromStdString(UiText("vCap4200") + " " + m_state.Folders.Tmp));
    // Every run flag goes back to its default before anything can start a run.
    AppRunState() = RunState{};
    const QDateTime now = QDateTime::currentDateTime();
    // Both date pickers begin at the same moment, so the date range starts out as a single
    // instant.
    Search->DateTimePicker01->setDateTime(now);
    Search->DateTimePicker02->setDateTime(now);
    m_state.Options.LanguageName = "Default";
    // The font name comes from the window's current font family. The size text "10" is later
    // parsed by ApplyFontSettings.
    m_state.Options.FontName = font().family().toStdString();
    m_state.Options.FontSizeText = "10";
}

void TMarlMain::BindHelpTexts() {
    HelpBar& bar = *StatusHelp;
    // Backgrounds get BindClear, not a text of their own; this includes the content areas of both
    // roll-outs and the two lamp cells.
    for (QWidget* background : std::initializer_list<QWidget*>{
             this, PageControl1, Search, Index, Help, Search->PanelMainSearch, Search->JvRollOut1->Content(),
             Search->JvRollOut2->Content(), Index->PanelButtonIndex, bar.SearchLampCell, bar.IndexLampCell})
        bar.BindClear(background);
    // One key can serve several widgets: ComboSize01 and ComboSize02 both show vHlp0126, and
    // PanelWinMacLinux and VSTSearchDB both show vHlp0400.
    const std::pair<QWidget*, const char*> texts[] = {
        {StaticTextSetup, "vHlp0040"},
        {StaticTextAbout, "vHlp0050"},
        {bar.PanelHelpInfo, "vHlp0900"},
        {Search->ComboTypeYourSearch, "vHlp0060"},
        {Search->ComboBoxTypeSearch, "vHlp0070"},
        {Search->BitBtnSearch, "vHlp0100"},
        {Search->CheckInstant, "vHlp9850"},
        {Search->CheckDate, "vHlp0110"},
        {Search->DateTimePicker01, "vHlp0112"},
        {Search->DateTimePicker02, "vHlp0114"},
        {Search->CheckSize, "vHlp0120"},
        {Search->EditSize01, "vHlp0122"},
        {Search->EditSize02, "vHlp0124"},
        {Search->ComboSize01, "vHlp0126"},
        {Search->ComboSize02, "vHlp0126"},
        {Search->CheckText, "vHlp0300"},
        {Search->ComboTypeYourContent, "vHlp0310"},
        {Search->CheckWhole, "vHlp0320"},
        {Search->CheckCase, "vHlp0330"},
        {Search->PanelWinMacLinux, "vHlp0400"},
        {Search->VSTSearchDB, "vHlp0400"},
        {Search->BitBtnAllDB, "vHlp0450"},
        {Search->BitBtnNoneDB, "vHlp0460"},
        {Search->BitBtnInverDB, "vHlp0470"},
        {Search->PanelFoundFiles, "vHlp0600"},
        {Search->PanelSelectedFiles, "vHlp0610"},
        {Search->PanelSizeFiles, "vHlp0620"},
        {Search->PanelTimeFiles, "vHlp0630"},
        {Search->PanelProgressFiles, "vHlp0640"},
        {bar.ProgressBarSearch, "vHlp0910"},
        {bar.ProgressBarIndex, "vHlp0920"},
        {Index->BitBtnNewDB, "vHlp1000"},
        {Index->BitBtnEditDB, "vHlp1010"},
        {Index->BitBtnDeleteDB, "vHlp1020"},
        {Index->BitBtnImportDB, "vHlp1030"},
        {Index->BitBtnExportDB, "vHlp1040"},
        {Index->BitBtnIndexDB, "vHlp1050"},
        {Index->VSTIndexDB, "vHlp1100"},
        {Index->PanelIndexedDB, "vHlp1200"},
        {Index->PanelFileDB, "vHlp1210"},
        {Index->PanelTimeDB, "vHlp1220"},
        {Index->PanelDatabaseDB, "vHlp1230"},
        {Index->CheckBoxTreeView, "vHlp0700"},
        {Index->PanelDBTree, "vHlp1310"},
        {Index->ProgressBarTreeView, "vHlp1320"},
        {Index->TreeViewDB, "vHlp1330"},
        {Index->VSTreeView, "vHlp1400"},
    };
    for (const auto& [widget, key] : texts) bar.Bind(widget, key);
    // The roll-out header buttons use BindHover, unlike the widgets above, which use Bind.
    bar.BindHover(Search->JvRollOut1->HeaderButton(), "vHlp0080");
    bar.BindHover(Search->JvRollOut2->HeaderButton(), "vHlp0090");
}

void TMarlMain::PageControl1Change(int tab) {
    static const char* const kKeys[] = {"vHlp0010", "vHlp0020", "vHlp0030"};
    // The keys follow the order the tabs were added in. An index of -1 (no tab) or anything past 2
    // leaves the text unchanged.
    if (tab >= 0 && tab < 3) StatusHelp->SetText(QString::fromStdString(HelpText(kKeys[tab])));
}

void TMarlMain::ReadDataBases() {
    CatalogueStore& store = m_state.Catalogue;
    // The store is pointed at the current folder first, since the setup dialog may have changed
    // it.
    store.UseFolder(m_state.Folders.Databases);
    ListsReset reset(Index->IndexModel, Search->SearchDbModel);
    // Load fills both row vectors in place while the reset guard above is alive.
    store.Load(Index->IndexModel->Rows(), Search->SearchDbModel->Rows());
}

void TMarlMain::WriteDataBases() {
    CatalogueStore& store = m_state.Catalogue;
    store.UseFolder(m_state.Folders.Databases);
    // Save returns the list merged with the file. In the indexing branch below it is not adopted;
    // only the search rows are rebuilt from the current index rows.
    std::vector<DatabaseEntry> merged = store.Save(Index->IndexModel->Rows());
    // During an index run the run walks the list by position, so rows another program added
    // join the list when the run has ended.
    if (AppRunState().IndexingActive) {
        Search->SearchDbModel->BeginReset();
        RebuildSearchRows(Index->IndexModel->Rows(), Search->SearchDbModel->Rows());
        Search->SearchDbModel->EndReset();
        return;
    }
    AdoptCatalogue(std::move(merged));
}

void TMarlMain::RefreshCatalogue() {
    const RunState& run = AppRunState();
    // Any active run, an open catalogue dialog or a busy writer skips the refresh entirely.
    if (run.IndexingActive || run.SearchingActive || run.DialogOpen || !run.WriterIdle) return;
    CatalogueStore& store = m_state.Catalogue;
    // If the store still points at another folder, or the file has not changed, the rows are left
    // as they are.
    if (store.Folder() != m_state.Folders.Databases || !store.ChangedOnDisk()) return;
    AdoptCatalogue(store.Refresh(Index->IndexModel->Rows()));
}

void TMarlMain::AdoptCatalogue(std::vector<DatabaseEntry> merged) {
    std::vector<DatabaseEntry>& rows = Index->IndexModel->Rows();
    // What only the window knows of a row (its status, its place in a scheduled run) stays.
    std::unordered_map<std::string, const DatabaseEntry*> known;
    for (const DatabaseEntry& row : rows) known.emplace(row.RealName, &row);
    for (DatabaseEntry& row : merged) {
        auto it = known.find(row.RealName);
        if (it == known.end()) continue;
        row.Status = it->second->Status;
        row.TypeStatus = it->second->TypeStatus;
        row.SheduledRun = it->second->SheduledRun;
    }
    // The two-range std::equal also compares lengths. With rows A,B and merged A,B the rows are
    // updated in place; merged A,C or B,A takes the full reset branch.
    const bool sameRows = std::equal(rows.begin(), rows.end(), merged.begin(), merged.end(),
                                     [](const DatabaseEntry& a, const DatabaseEntry& b) { return a.RealName == b.RealName; });
    if (sameRows) {
        // Row by row, so that a run further down the call stack keeps a valid reference to its row.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(merged[i]);
        Index->IndexModel->RowsChanged();
    } else if (!AppRunState().WriterIdle) {
        // A stopped run is still unwinding below this call and holds its row: the rows that
        // came or went elsewhere join the list at the next refresh.
        m_state.Catalogue.ForgetStamp();
        return;
    } else {
        ListView* list = Index->VSTIndexDB;
        std::unordered_set<std::string> selected;
        // The names are captured before the rows are replaced, because row numbers change; each
        // span runs from first to last inclusive.
        for (const auto& [first, last] : list->SelectedRowSpans())
            for (int r = first; r <= last; ++r) selected.insert(rows[static_cast<size_t>(r)].RealName);
        const QModelIndex current = list->currentIndex();
        const std::string currentName =
            current.isValid() ? rows[static_cast<size_t>(current.row())].RealName : std::string();
        {
            ListsReset reset(Index->IndexModel, Search->SearchDbModel);
            rows = std::move(merged);
            RebuildSearchRows(rows, Search->SearchDbModel->Rows());
        }
        RestoreSelection(list, rows, selected, currentName);
        return;
    }
    // Reached only when the names were the same; the search list is still rebuilt, since check
    // marks or names may have changed.
    Search->SearchDbModel->BeginReset();
    RebuildSearchRows(rows, Search->SearchDbModel->Rows());
    Search->SearchDbModel->EndReset();
}

void TMarlMain::DatabasesFolderCheck() {
    // An existing folder returns at once, so nothing is reloaded.
    if (DirectoryExists(m_state.Folders.Databases)) return;
    m_state.Folders.Databases = m_state.Folders.DefaultDatabases();
    if (m_windows && m_windows->DBPathError) ShowModal(*m_windows->DBPathError);
    ReadDataBases();
    // The tick letters are applied after the reload, because ReadDataBases replaces both lists'
    // rows.
    readINICheckDB();
    // Lets the setup dialog show the new default folder.
    if (m_windows && m_windows->Setup) m_windows->Setup->ShowDatabaseFolder();
}

bool TMarlMain::BusyGuard() {
    const RunState& run = AppRunState();
    // A marker left by a run that is over holds nobody up; it is cleared on the way.
    const bool marker = IndexMarkerExists(m_state.Folders.Databases);
    // For any verdict other than Proceed the answer is false, even when the notice window has not
    // been set.
    switch (CheckBusy(marker, run.IndexingActive, run.SearchingActive)) {
        case BusyVerdict::Proceed:
            return true;
        case BusyVerdict::StopIndex:
            if (m_windows && m_windows->StopIndex) OpenModal(*m_windows->StopIndex);
            return false;
        case BusyVerdict::StopSearch:
            if (m_windows && m_windows->StopSearch) OpenModal(*m_windows->StopSearch);
            return false;
    }
    // Reached only for a value outside the three cases above.
    return false;
}

void TMarlMain::StaticTextSetupClick() {
    if (!BusyGuard()) return;
    // marl.ini is written from the widgets before the dialog opens.
    WriteIni();
    if (m_windows && m_windows->Setup) ShowModal(*m_windows->Setup);
}

void TMarlMain::ConnectSetup(TSetupMain& setup) {
    connect(&setup, &TSetupMain::languageApplied, this, [this] { ApplyLanguageToAll(); });
    connect(&setup, &TSetupMain::fontNameChosen, this, [this] { ApplyChosenFontName(); });
    connect(&setup, &TSetupMain::fontSizeChosen, this, [this] { ApplyChosenFontSize(); });
    connect(&setup, &TSetupMain::gridLinesChosen, this, [this](bool on) { SetGridLines(on); });
    connect(&setup, &TSetupMain::showIconsChosen, this, [this](bool on) { SetShowIcons(on); });
    // The result list's viewport is repainted so that rows already shown pick up the new icons.
    connect(&setup, &TSetupMain::originalIconsChosen, this, [this] {
        Search->ResultModel->SetThemeIcons(m_state.Options.OriginalIcons);
        Search->VSTSelectFilesINFO->viewport()->update();
    });
    connect(&setup, &TSetupMain::databasesFolderToCheck, this, [this] { DatabasesFolderCheck(); });
    // The tick letters come after the reread, as in DatabasesFolderCheck.
    connect(&setup, &TSetupMain::catalogueToReread, this, [this] {
        ReadDataBases();
        readINICheckDB();
    });
}

void TMarlMain::StaticTextAboutClick() {
    if (!m_windows || !m_windows->About) return;
    // The folders as they are now: the setup dialog may have moved the databases.
    m_windows->About->ShowFolders(m_state.Folders);
    OpenModal(*m_windows->About);
}

void TMarlMain::TrayIconClick() {
    // The window always comes back maximized, whatever state it had before it went to the tray.
    showMaximized();
    raise();
    activateWindow();
    TrayIcon->hide();
}

void TMarlMain::BringToFront() {
    // A window hidden in the tray is restored the same way a tray click restores it.
    if (!isVisible() && TrayIcon->isVisible()) {
        TrayIconClick();
        return;
    }
    // Only the minimized flag is cleared, so a window that was also maximized comes back
    // maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMarlMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Minimizing sends the window to the tray, where a tray exists; hidden without one, the
    // running program could not be reached. Hiding waits for the event loop: the code that
    // minimized the window may still be on its way to showing it.
    if ((windowState() & Qt::WindowMinimized) && SystemTrayAvailable && SystemTrayAvailable()) {
        // The zero-delay timer checks the state again, so a window un-minimized in the meantime
        // stays visible.
        QTimer::singleShot(0, this, [this] {
            if (!(windowState() & Qt::WindowMinimized)) return;
            hide();
            TrayIcon->show();
        });
    }
}

void TMarlMain::ShowFromSettings() {
    if (m_autoPlace) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The window is centred on the primary screen's available area. With an area of
            // 1920×1040 and the window at 938×400, the centre (960,520) puts the top-left corner
            // at (491,320).
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    // Any stored state other than these three strings, an empty one included, shows the window
    // normally.
    if (m_startState == "wsMaximized")
        showMaximized();
    else if (m_startState == "wsMinimized")
        showMinimized();
    else if (m_startState == "wsFullScreen")
        showFullScreen();
    else
        show();
}

// The close is always accepted: FormCloseQuery runs first, then FormClose.
void TMarlMain::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    event->accept();
}

void TMarlMain::FormClose() {
    RunHandler(this, [this] { WriteIni(); });
    // The tree file in the databases folder is removed when the window closes.
    RemoveFileIfPresent(m_state.Folders.Databases + kTreeFileName);
    ReleaseRunMarker(m_state.Folders.Databases);  // never the marker of another program's live run
    // The tray icon is hidden as the window goes away.
    TrayIcon->hide();
}

void TMarlMain::SetGridLines(bool on) {
    m_state.Options.GridLines = on;
    // The option is stored and passed on to both tabs, so marl.ini and the lists agree.
    Search->SetGridLines(on);
    Index->SetGridLines(on);
}

void TMarlMain::ApplyFontSettings() {
    const QString family = QString::fromStdString(m_state.Options.FontName);
    // A text that does not parse falls back to 10: "12" gives 12, "abc" gives 10. "0" gives 0,
    // which the check below skips, so the size is left unchanged.
    const int points = static_cast<int>(ParseInt64(m_state.Options.FontSizeText).value_or(10));
    std::vector<QWidget*> windows{this};
    if (m_windows) {
        const std::vector<QWidget*> others = m_windows->FontWindows();
        windows.insert(windows.end(), others.begin(), others.end());
    }
    // The roll-out header buttons are children of this window and follow its font.
    for (QWidget* window : windows) {
        QFont f = window->font();
        // An empty family keeps each window's current family.
        if (!family.isEmpty()) f.setFamily(family);
        if (points > 0) f.setPointSize(points);
        window->setFont(f);
    }
}

}  // namespace marl
