/*
 * Keeps a per-database disk state for the main window and feeds it into its lists, searches and
 * index runs. For every catalogue row, EvaluateRow combines the disk snapshot with that database's
 * settings, and the results go into m_states, keyed by RealName. The list models read m_states on
 * demand through cell-data callbacks for icons, tooltips and grey text, and statesChanged repaints
 * their views. Snapshots are read on the mount watcher's thread but applied on the window's thread
 * in TakeSnapshot, which records the disks seen, evaluates again and queues databases that became
 * connected. RunQueue then starts the queued databases as a scheduled index run once nothing else
 * is busy.
 */
#include "app/DiskStates.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "app/HelpBar.h"
#include "app/IndexRunController.h"
#include "app/IndexTab.h"
#include "app/SearchDbListModel.h"
#include "app/SearchRunController.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/Error.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "indexer/DiskRecords.h"
#include "indexer/MountWatcher.h"
#include "search/ResultRecord.h"
#include "settings/UiText.h"
#include "ui/AppState.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "ui/Notices.h"
#include "ui/Widgets.h"
#include "views/OpenActions.h"
#include "views/ResultListModel.h"
#include "views/ResultOpenActions.h"

namespace marl {

namespace {

// The columns of the two database lists that carry the state icon and tooltip; every other column
// gets no extra cell data.
constexpr int kIndexListNameColumn = 3;   // "Database"
constexpr int kSearchListNameColumn = 2;  // "Name"

// The state icons: a disk drawn as a ring, filled when connected, half filled when partly,
// empty when not connected, with a question mark when nothing is known.
QIcon StateIcon(DiskState state) {
    // Each state's icon is drawn once and cached for the life of the program; later calls return
    // the cached icon.
    static std::map<DiskState, QIcon> icons;
    auto found = icons.find(state);
    if (found != icons.end()) return found->second;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Edges on half pixels keep the thin ring sharp on the 16×16 pixmap.
    const QRectF disk(2.5, 2.5, 11, 11);
    const QColor green(46, 160, 67);
    const QColor grey(140, 140, 140);
    switch (state) {
        case DiskState::Connected:
            p.setPen(QPen(green.darker(130), 1.2));
            p.setBrush(green);
            p.drawEllipse(disk);
            break;
        case DiskState::Partly:
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            // Qt measures angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // starting at 90° and sweeping 180° fills the left half of the disk.
            p.drawPie(disk, 90 * 16, 180 * 16);
            p.setPen(QPen(green.darker(130), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disk);
            break;
        case DiskState::NotConnected:
            p.setPen(QPen(grey, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disk);
            // A slash from lower left to upper right crosses the empty ring.
            p.drawLine(QPointF(4, 12), QPointF(12, 4));
            break;
        case DiskState::Unknown:
            p.setPen(QPen(grey, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disk);
            QFont font = p.font();
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(disk, Qt::AlignCenter, "?");
            break;
    }
    p.end();
    // Stores the icon under its state and returns it in the same step.
    return icons[state] = QIcon(pixmap);
}

// Joins the names with a comma and a space, so {"A", "B"} gives "A, B"; an empty list gives an
// empty string.
QString Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return QString::fromStdString(text);
}

// The three known states put their disk names after the state text. An unknown state lists no
// disks and picks one of two texts by whether the database is Reachable.
QString Tooltip(const DatabaseDisks& disks) {
    switch (disks.State) {
        case DiskState::Connected:
            return QString::fromStdString(UiText("vCap9770")) + Joined(disks.DiskNames());
        case DiskState::Partly:
            return QString::fromStdString(UiText("vCap9780")) + Joined(disks.DiskNames(true));
        case DiskState::NotConnected:
            return QString::fromStdString(UiText("vCap9790")) + Joined(disks.DiskNames(true));
        case DiskState::Unknown:
            break;
    }
    return QString::fromStdString(UiText(disks.Reachable() ? "vCap9800" : "vCap9810"));
}

// The cell roles a database list adds for the disks of the database in row `row`.
QVariant StateCell(const DatabaseDisks* disks, int role) {
    // A database missing from m_states gets no extra data, so its row shows neither icon nor
    // tooltip.
    if (disks == nullptr) return {};
    if (role == Qt::DecorationRole) return StateIcon(disks->State);
    if (role == Qt::ToolTipRole) return Tooltip(*disks);
    return {};
}

// The folder state of a hit's folder: the deepest included folder above it.
const FolderState* HolderOf(const DatabaseDisks& disks, const std::string& path) {
    // Of the recorded folders for which PathIsUnder holds, the one with the longest path wins.
    // With folders "/media/a" and "/media/a/photos", a hit under "/media/a/photos/x" takes the
    // second; the result is nullptr when no folder holds the path.
    const FolderState* holder = nullptr;
    for (const FolderState& folder : disks.Folders) {
        if (PathIsUnder(path, folder.Folder) && (!holder || folder.Folder.size() > holder->Folder.size()))
            holder = &folder;
    }
    return holder;
}

}  // namespace

// Order matters here: the checkbox and the notice must exist before ApplyLanguage sets their
// texts, and the first snapshot is read before the lists are hooked and can ask for states.
DiskStates::DiskStates(TMarlMain& main) : QObject(&main), m_main(main) {
    CheckConnectedOnly = new QCheckBox(main.Search->BitBtnSearch->parentWidget());
    CheckConnectedOnly->setObjectName("CheckConnectedOnly");
    main.Search->SearchSwitches->addWidget(CheckConnectedOnly);
    ConnectDiskNotice = new NoticeDialog("TConnectDiskMain", QString(), QString(), &main);
    ConnectDiskNotice->SetTextKeys("vCap9750", "vCap9760");
    main.StatusHelp->Bind(CheckConnectedOnly, "vHlp9750");
    ApplyLanguage();

    m_snapshot = ReadDiskSnapshot();
    HookLists();
    HookOpening();
    // Each schedule tick retries a queued run that had to wait because something was busy.
    connect(main.TimerScheduled, &QTimer::timeout, this, [this] { RunHandler(&m_main, [this] { RunQueue(); }); });
    try {
        m_watcher = std::make_unique<MountWatcher>([this] {
            // On the watcher's thread: the slow part (lsblk) happens here, the rest on the
            // window's thread.
            DiskSnapshot fresh = ReadDiskSnapshot();
            // The snapshot is moved into the lambda and applied on this object's thread, so
            // m_snapshot and m_states are only changed there.
            QMetaObject::invokeMethod(
                this, [this, fresh = std::move(fresh)]() mutable { TakeSnapshot(std::move(fresh)); },
                Qt::QueuedConnection);
        });
    } catch (const Error&) {
        // Without /proc the states stay as first seen; everything else works as before.
    }
    // The first evaluation, which also sets the starting states of the rows the catalogue holds
    // now.
    Evaluate();
}

DiskStates::~DiskStates() {
    m_watcher.reset();  // joins the thread before the object it posts to goes
}

void DiskStates::ApplyLanguage() {
    CheckConnectedOnly->setText(QString::fromStdString(UiText("vCap9820")));
    ConnectDiskNotice->ApplyLanguage();
}

void DiskStates::HookLists() {
    IndexTab& index = *m_main.Index;
    SearchTab& search = *m_main.Search;
    // Cell data is computed whenever a view asks. Other columns and rows outside the model get
    // nothing, so the model's own data stands.
    index.IndexModel->SetExtraCellData([this](int row, int column, int role) -> QVariant {
        const std::vector<DatabaseEntry>& rows = m_main.Index->IndexModel->Rows();
        if (column != kIndexListNameColumn || row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
        return StateCell(Of(rows[static_cast<std::size_t>(row)].RealName), role);
    });
    search.SearchDbModel->SetExtraCellData([this](int row, int column, int role) -> QVariant {
        const std::vector<SearchDbRow>& rows = m_main.Search->SearchDbModel->Rows();
        if (column != kSearchListNameColumn || row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
        return StateCell(Of(rows[static_cast<std::size_t>(row)].NameRealHide), role);
    });
    // Both the search results and the index tab's file tree grey the hits whose folder lies on a
    // disk that is not present.
    for (ResultListModel* model : {search.ResultModel, index.TreeFilesModel}) {
        model->SetExtraCellData([this, model](int row, int, int role) -> QVariant {
            if (role != Qt::ForegroundRole || row < 0 || static_cast<std::size_t>(row) >= model->Rows().size())
                return {};
            const ResultRecord& hit = model->Row(row);
            const DatabaseDisks* disks = OfHit(hit);
            if (disks == nullptr || hit.Folder == nullptr) return {};
            const FolderState* holder = HolderOf(*disks, *hit.Folder);
            // A hit keeps its normal colour when its database, folder or holder folder is unknown,
            // or when that folder is present.
            if (holder == nullptr || holder->Present) return {};
            return QColor(Qt::gray);
        });
    }
    // A catalogue change (rows read, added, edited, deleted) may change the states.
    DatabaseListModel* rows = index.IndexModel;
    connect(rows, &QAbstractItemModel::modelReset, this, &DiskStates::Evaluate);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &DiskStates::Evaluate);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &DiskStates::Evaluate);
    // Texts change many times a second during an index run: those evaluations are merged.
    connect(rows, &QAbstractItemModel::dataChanged, this, &DiskStates::EvaluateSoon);
    // The extra cell data is read on demand and no model announces a change, so all four views are
    // repainted to show the new states.
    connect(this, &DiskStates::statesChanged, this, [this] {
        m_main.Index->VSTIndexDB->viewport()->update();
        m_main.Search->VSTSearchDB->viewport()->update();
        m_main.Search->VSTSelectFilesINFO->viewport()->update();
        m_main.Index->VSTreeView->viewport()->update();
    });
}

void DiskStates::HookOpening() {
    // The result open actions are hooked only when they exist; the tree browser's double-click is
    // hooked below in every case.
    if (m_main.ResultActions)
        m_main.ResultActions->SetRowPlace(
            [this](const ResultRecord& row, bool folder) { return PlaceOfHit(row, folder); });
    // With "connected only" checked, a search skips a database only when its state is known and it
    // is not Reachable. Databases with no state are still searched.
    m_main.SearchRuns->LeaveOut = [this](const std::string& realName) {
        if (!CheckConnectedOnly->isChecked()) return false;
        const DatabaseDisks* disks = Of(realName);
        return disks != nullptr && !disks->Reachable();
    };
    // When reading content, a file found moved to where its disk is mounted now is read from
    // there; in every other case the recorded path is used.
    m_main.SearchRuns->ContentPath = [this](const std::string& realName, const std::string& fullPath) {
        const DatabaseDisks* disks = Of(realName);
        if (disks == nullptr) return fullPath;
        const PathLookup lookup = LocatePath(*disks, fullPath, [](const std::string& p) { return FileExists(p); });
        return lookup.Result == PathLookup::Kind::Moved ? lookup.Path : fullPath;
    };
    connect(m_main.Index->VSTreeView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& cell) { RunHandler(&m_main, [&] { OpenTreeEntry(cell); }); });
}

void DiskStates::OpenTreeEntry(const QModelIndex& cell) {
    ResultListModel& model = *m_main.Index->TreeFilesModel;
    // Ignores invalid cells and rows beyond the model.
    if (!cell.isValid() || cell.row() >= model.rowCount()) return;
    const ResultRecord& row = model.Row(cell.row());
    // As in the result list: the name opens the entry, the other shown columns its folder.
    switch (DoubleClickAction(cell.column())) {
        case RowAction::OpenFile:
            // PlaceOfHit returns nothing after showing the connect-disk notice, so nothing is
            // opened in that case.
            if (std::optional<std::string> path = PlaceOfHit(row, false)) OpenWithDesktop(*path);
            break;
        case RowAction::OpenFolder:
            if (std::optional<std::string> path = PlaceOfHit(row, true)) OpenFolderWindow(*path);
            break;
        case RowAction::None:
            break;
    }
}

const DatabaseDisks* DiskStates::Of(const std::string& realName) const {
    auto found = m_states.find(realName);
    // Returns a pointer into m_states, which holds only until the next Evaluate replaces the map.
    return found == m_states.end() ? nullptr : &found->second;
}

const DatabaseDisks* DiskStates::OfHit(const ResultRecord& row) const {
    // A hit without a database title or folder belongs to no database.
    if (row.Database == nullptr || row.Folder == nullptr) return nullptr;
    // When several catalogue rows carry the hit's title, the first row whose folders hold the
    // hit's folder wins. Failing that, the last titled row with a known state is used. Example:
    // two databases titled "Photos", with the hit's folder under the second one's folders, gives
    // the second.
    const DatabaseDisks* titled = nullptr;
    for (const DatabaseEntry& entry : m_main.Index->IndexModel->Rows()) {
        if (entry.NameDatabase != *row.Database) continue;
        const DatabaseDisks* disks = Of(entry.RealName);
        if (disks == nullptr) continue;
        if (HolderOf(*disks, *row.Folder) != nullptr) return disks;
        titled = disks;
    }
    return titled;
}

std::optional<std::string> DiskStates::PlaceOfHit(const ResultRecord& row, bool folder) {
    // Uses the folder column text when opening the folder, and the full path when opening the
    // file.
    const std::string recorded = folder ? ResultText(row, ResultField::Folder) : row.FullPath();
    const DatabaseDisks* disks = OfHit(row);
    // Without a known database, the recorded path is returned unchanged.
    if (disks == nullptr) return recorded;
    const PathLookup lookup = LocatePath(*disks, recorded, [](const std::string& p) { return FileExists(p); });
    // For every lookup kind except DiskAbsent, the path LocatePath chose is returned.
    if (lookup.Result != PathLookup::Kind::DiskAbsent) return lookup.Path;
    // Names the disk by its label with the UUID in brackets, as in "Backup (1234-ABCD)", or by the
    // UUID alone when there is no label; the name fills %1 of the notice text.
    const std::string disk = lookup.Label.empty() ? lookup.Uuid : lookup.Label + " (" + lookup.Uuid + ")";
    ConnectDiskNotice->PanelStop->setText(QString::fromStdString(ReplaceAll(UiText("vCap9760"), "%1", disk)));
    OpenModal(*ConnectDiskNotice);
    return std::nullopt;
}

void DiskStates::ReloadSettings() {
    const FileStamp stamp = StampOf(m_main.State().Folders.Databases + kDatabaseSettingsFileName);
    // Reads the settings again only when the file's stamp changed; a missing file is tried again
    // on every call.
    if (stamp == m_settingsStamp && stamp.Exists) return;
    m_settingsStamp = stamp;
    try {
        m_settings = ReadDatabaseSettings(m_main.State().Folders.Databases);
    } catch (const Error&) {
        m_settings.clear();  // unreadable: the IDs alone tell the disks
    }
}

void DiskStates::EvaluateSoon() {
    // Any number of calls before the event loop runs again ends in one Evaluate. The flag is
    // cleared before evaluating, so a change during Evaluate schedules another one.
    if (m_evaluatePending) return;
    m_evaluatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_evaluatePending = false;
        Evaluate();
    });
}

std::map<std::string, DatabaseDisks> DiskStates::EvaluateAll() const {
    // Builds one entry per catalogue row, keyed by RealName; a row without saved settings is
    // evaluated with nullptr.
    std::map<std::string, DatabaseDisks> states;
    for (const DatabaseEntry& row : m_main.Index->IndexModel->Rows()) {
        auto setting = m_settings.find(row.RealName);
        states[row.RealName] =
            EvaluateRow(row, setting == m_settings.end() ? nullptr : &setting->second, m_snapshot, FolderExistsNow);
    }
    return states;
}

void DiskStates::Evaluate() {
    // Settings are reloaded first, so a changed settings file counts in this evaluation.
    ReloadSettings();
    m_states = EvaluateAll();
    // A database seen for the first time sets its starting point: only a later change to
    // "connected" counts as its disk being connected.
    for (const auto& [realName, disks] : m_states) m_lastStates.emplace(realName, disks.State);
    if (!m_seenAtStart && !m_states.empty()) {
        // Databases made before their disks were recorded (or by older programs) get their
        // records from the folders that are there now, and the records decide the start.
        m_seenAtStart = true;
        RecordSeenDisks();
        m_states = EvaluateAll();
        // Here the starting states are overwritten, not only added, so the records just written
        // decide them.
        for (const auto& [realName, disks] : m_states) m_lastStates[realName] = disks.State;
    }
    // Emitted after every evaluation, whether or not any state changed.
    emit statesChanged();
}

void DiskStates::RecordSeenDisks() {
    // Learnt in passing, not asked for: a databases folder that cannot be written (read-only,
    // damaged catalogue) keeps the records it has, without a message at every mount.
    try {
        RecordChangedDisks();
    } catch (const Error&) {
    }
}

void DiskStates::RecordChangedDisks() {
    // Only rows whose folder-disk records SeenFolderDisks would change are written; a row without
    // settings is compared against an empty list.
    std::vector<DatabaseEntry> changed;
    for (const DatabaseEntry& row : m_main.Index->IndexModel->Rows()) {
        auto setting = m_settings.find(row.RealName);
        static const std::vector<FolderDiskRecord> kNone;
        const std::vector<FolderDiskRecord>& earlier = setting == m_settings.end() ? kNone : setting->second.Folders;
        if (SeenFolderDisks(IncludedFolders(row.Include), earlier, m_snapshot) != earlier) changed.push_back(row);
    }
    if (changed.empty()) return;
    // The returned map replaces m_settings. The stamp is taken after the write, so ReloadSettings
    // does not read this write back as a change.
    m_settings = RecordDatabaseDisks(m_main.State().Catalogue, changed, m_snapshot, false);
    m_settingsStamp = StampOf(m_main.State().Folders.Databases + kDatabaseSettingsFileName);
}

void DiskStates::TakeSnapshot(DiskSnapshot snapshot) {
    m_snapshot = std::move(snapshot);
    // Settings and records are brought up to date before Evaluate, so the new states use them.
    ReloadSettings();
    RecordSeenDisks();
    Evaluate();
    DiskStateMap now;
    for (const auto& [realName, disks] : m_states) now[realName] = disks.State;
    // m_lastStates still holds the previous snapshot's states, plus the starting states Evaluate
    // just added for rows seen for the first time. NewlyConnected compares these with the current
    // states and the settings.
    for (const std::string& realName : NewlyConnected(m_lastStates, now, m_settings)) {
        // Mounted elsewhere, its recorded folders are not the disk: it is indexed when it
        // comes back to its place.
        if (!m_states.at(realName).InPlace()) continue;
        // A name already waiting is not queued twice.
        if (std::find(m_queue.begin(), m_queue.end(), realName) == m_queue.end()) m_queue.push_back(realName);
    }
    m_lastStates = std::move(now);
    // Tries the run at once; if anything is busy, the schedule tick tries again.
    RunHandler(&m_main, [this] { RunQueue(); });
}

void DiskStates::RunQueue() {
    RunState& run = AppRunState();
    // The queue is kept untouched while an index run, a search or a dialog is active, or while
    // either stop notice is shown.
    if (m_queue.empty() || run.IndexingActive || run.SearchingActive || run.DialogOpen) return;
    if (AppWindows* windows = m_main.Windows()) {
        for (NoticeDialog* notice : {windows->StopIndex, windows->StopSearch})
            if (notice && notice->isVisible()) return;
    }
    // The catalogue is refreshed first so that the marks below land on current rows.
    m_main.RefreshCatalogue();
    // Taken like the due databases of a scheduled run: the marked rows, whatever their check marks.
    bool any = false;
    for (DatabaseEntry& row : m_main.Index->IndexModel->Rows()) {
        const bool queued = std::find(m_queue.begin(), m_queue.end(), row.RealName) != m_queue.end();
        row.SheduledRun = queued ? "True" : "False";
        any = any || queued;
    }
    // Cleared even when no row matched, so queued names no longer in the catalogue are dropped.
    m_queue.clear();
    if (!any) return;
    // Flags the run as scheduled before the index button's handler runs, and that handler takes
    // the marked rows.
    run.ScheduledRun = true;
    m_main.IndexRuns->BitBtnIndexDBClick();
}

}  // namespace marl
