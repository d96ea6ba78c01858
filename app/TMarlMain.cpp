#include "app/TMarlMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGuiApplication>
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

#include "app/AppState.h"
#include "app/HelpBar.h"
#include "app/HelpTab.h"
#include "app/IndexTab.h"
#include "app/ListView.h"
#include "app/Modal.h"
#include "app/Notices.h"
#include "app/Resources.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/Startup.h"
#include "app/TAboutMain.h"
#include "app/Widgets.h"
#include "core/Catalogue.h"
#include "core/IndexFiles.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/TSetupMain.h"
#include "settings/UiText.h"
#include "views/TChangePathMain.h"
#include "views/TOpen10Main.h"

namespace marl {

namespace {

constexpr int kDesignWidth = 938;
constexpr int kDesignHeight = 400;

// Both database lists are rebuilt together; the views learn of it even when the reader fails.
class ListsReset {
public:
    ListsReset(DatabaseListModel* index, SearchDbListModel* search) : m_index(index), m_search(search) {
        m_index->BeginReset();
        m_search->BeginReset();
    }
    ~ListsReset() {
        m_search->EndReset();
        m_index->EndReset();
    }
    ListsReset(const ListsReset&) = delete;
    ListsReset& operator=(const ListsReset&) = delete;

private:
    DatabaseListModel* m_index;
    SearchDbListModel* m_search;
};

}  // namespace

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
    TrayIcon->setToolTip("Marlfind");
    TrayIcon->setContextMenu(PopupTh);

    TimerIndex = new QTimer(this);
    TimerIndex->setObjectName("TimerIndex");
    TimerIndex->setInterval(250);
    TimerScheduled = new QTimer(this);
    TimerScheduled->setObjectName("TimerScheduled");
    TimerScheduled->setInterval(5000);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TMarlMain::PageControl1Change);
    connect(StaticTextSetup, &ClickLabel::clicked, this,
            [this] { RunHandler(this, [this] { StaticTextSetupClick(); }); });
    connect(StaticTextAbout, &ClickLabel::clicked, this, &TMarlMain::StaticTextAboutClick);
    connect(ShowMarl, &QAction::triggered, this, &TMarlMain::TrayIconClick);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) TrayIconClick();
    });
    // Sorting the database list would move the rows an index run walks.
    Index->VSTIndexDB->SetClickGuard([this] {
        if (!AppRunState().IndexingActive) return true;
        if (m_windows && m_windows->StopIndex) ShowModal(*m_windows->StopIndex);
        return false;
    });
    BindHelpTexts();
    InstallRuns();
    InstallViews();
    InstallDatabaseButtons();
    FormCreate();
    TimerScheduled->start();
}

TMarlMain::~TMarlMain() = default;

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
    m_state.Folders = MakeProgramFolders(m_state.ProgramFolder);
    CreateFolderOneLevel(m_state.Folders.Databases);
    EmptyTmpFolder(m_state.Folders.Tmp);
    AppRunState() = RunState{};
    const QDateTime now = QDateTime::currentDateTime();
    Search->DateTimePicker01->setDateTime(now);
    Search->DateTimePicker02->setDateTime(now);
    m_state.Options.LanguageName = "Default";
    m_state.Options.FontName = font().family().toStdString();
    m_state.Options.FontSizeText = "10";
}

void TMarlMain::BindHelpTexts() {
    HelpBar& bar = *StatusHelp;
    for (QWidget* background : std::initializer_list<QWidget*>{
             this, PageControl1, Search, Index, Help, Search->PanelMainSearch, Search->JvRollOut1->Content(),
             Search->JvRollOut2->Content(), Index->PanelButtonIndex, bar.SearchLampCell, bar.IndexLampCell})
        bar.BindClear(background);
    const std::pair<QWidget*, const char*> texts[] = {
        {StaticTextSetup, "vHlp0040"},
        {StaticTextAbout, "vHlp0050"},
        {bar.PanelHelpInfo, "vHlp0900"},
        {Search->ComboTypeYourSearch, "vHlp0060"},
        {Search->ComboBoxTypeSearch, "vHlp0070"},
        {Search->BitBtnSearch, "vHlp0100"},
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
    bar.BindHover(Search->JvRollOut1->HeaderButton(), "vHlp0080");
    bar.BindHover(Search->JvRollOut2->HeaderButton(), "vHlp0090");
}

void TMarlMain::PageControl1Change(int tab) {
    static const char* const kKeys[] = {"vHlp0010", "vHlp0020", "vHlp0030"};
    if (tab >= 0 && tab < 3) StatusHelp->SetText(QString::fromStdString(HelpText(kKeys[tab])));
}

void TMarlMain::ReadDataBases() {
    ListsReset reset(Index->IndexModel, Search->SearchDbModel);
    marl::ReadDataBases(m_state.Folders.Databases, Index->IndexModel->Rows(), Search->SearchDbModel->Rows());
}

void TMarlMain::WriteDataBases() {
    // Only the search list is rebuilt; the database list keeps its rows and focus.
    Search->SearchDbModel->BeginReset();
    struct End {
        SearchDbListModel* Model;
        ~End() { Model->EndReset(); }
    } end{Search->SearchDbModel};
    marl::WriteDataBases(m_state.Folders.Databases, Index->IndexModel->Rows(), Search->SearchDbModel->Rows());
}

void TMarlMain::DatabasesFolderCheck() {
    if (DirectoryExists(m_state.Folders.Databases)) return;
    m_state.Folders.Databases = m_state.Folders.DefaultDatabases();
    if (m_windows && m_windows->DBPathError) ShowModal(*m_windows->DBPathError);
    ReadDataBases();
    readINICheckDB();
    if (m_windows && m_windows->Setup) m_windows->Setup->ShowDatabaseFolder();
}

bool TMarlMain::BusyGuard() {
    const RunState& run = AppRunState();
    const bool marker = FileExists(m_state.Folders.Databases + kMarkerFileName);
    switch (CheckBusy(marker, run.IndexingActive, run.SearchingActive)) {
        case BusyVerdict::Proceed:
            return true;
        case BusyVerdict::StopIndex:
            if (m_windows && m_windows->StopIndex) ShowModal(*m_windows->StopIndex);
            return false;
        case BusyVerdict::StopSearch:
            if (m_windows && m_windows->StopSearch) ShowModal(*m_windows->StopSearch);
            return false;
    }
    return false;
}

void TMarlMain::StaticTextSetupClick() {
    if (!BusyGuard()) return;
    WriteIni();
    if (m_windows && m_windows->Setup) ShowModal(*m_windows->Setup);
}

void TMarlMain::StaticTextAboutClick() {
    if (m_windows && m_windows->About) ShowModal(*m_windows->About);
}

void TMarlMain::TrayIconClick() {
    showMaximized();
    raise();
    activateWindow();
    TrayIcon->hide();
}

void TMarlMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Minimizing sends the window to the tray. Hiding waits for the event loop: the code that
    // minimized the window may still be on its way to showing it.
    if (windowState() & Qt::WindowMinimized) {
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
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    if (m_startState == "wsMaximized")
        showMaximized();
    else if (m_startState == "wsMinimized")
        showMinimized();
    else if (m_startState == "wsFullScreen")
        showFullScreen();
    else
        show();
}

void TMarlMain::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    event->accept();
}

void TMarlMain::FormClose() {
    RunHandler(this, [this] { WriteIni(); });
    RemoveFileIfPresent(m_state.Folders.Databases + kTreeFileName);
    RemoveFileIfPresent(m_state.Folders.Databases + kMarkerFileName);
    TrayIcon->hide();
}

void TMarlMain::SetGridLines(bool on) {
    m_state.Options.GridLines = on;
    Search->SetGridLines(on);
    Index->SetGridLines(on);
}

void TMarlMain::ApplyFontSettings() {
    const QString family = QString::fromStdString(m_state.Options.FontName);
    const int points = static_cast<int>(ParseInt64(m_state.Options.FontSizeText).value_or(10));
    std::vector<QWidget*> windows{this};
    if (m_windows) {
        const std::vector<QWidget*> others = m_windows->FontWindows();
        windows.insert(windows.end(), others.begin(), others.end());
    }
    // The roll-out header buttons are children of this window and follow its font.
    for (QWidget* window : windows) {
        QFont f = window->font();
        if (!family.isEmpty()) f.setFamily(family);
        if (points > 0) f.setPointSize(points);
        window->setFont(f);
    }
}

}  // namespace marl
