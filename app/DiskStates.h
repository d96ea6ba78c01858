#pragma once
// Removable disks as the main window follows them: the state of every database's disks (an
// icon with a tooltip in both database lists), kept current by a mount watcher; hits of
// databases whose disk is absent shown greyed; files opened and content read where their disk
// is mounted now, or the disk to connect named; the search list's "connected only" switch;
// and databases set to index on connect queued and run like a scheduled run.

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CatalogueStore.h"
#include "indexer/DiskState.h"
#include "indexer/Disks.h"

class QCheckBox;

namespace marl {

class MountWatcher;
class NoticeDialog;
class TMarlMain;
struct ResultRecord;

class DiskStates : public QObject {
    Q_OBJECT
public:
    // Looks at the disks once, hooks into the lists, the open actions and the runs of `main`,
    // and starts watching the mounts (without a watcher when /proc cannot be watched).
    explicit DiskStates(TMarlMain& main);
    ~DiskStates() override;

    // The disks of a database now; nullptr for a RealName not in the list.
    const DatabaseDisks* Of(const std::string& realName) const;
    // The database a hit (or a tree browser entry) belongs to: the one with its title whose
    // folders hold its path.
    const DatabaseDisks* OfHit(const ResultRecord& row) const;
    // Where a hit's file (or its folder) can be opened now; empty after the "connect the disk"
    // notice was opened, when its disk is absent.
    std::optional<std::string> PlaceOfHit(const ResultRecord& row, bool folder);

    // A new look at the disks, as the watcher delivers it.
    void TakeSnapshot(DiskSnapshot snapshot);
    // The databases waiting to be indexed because their disk was connected.
    const std::vector<std::string>& Queue() const { return m_queue; }
    // Starts the queued run when nothing is busy; otherwise it waits for the next schedule tick.
    void RunQueue();

    void ApplyLanguage();

    QCheckBox* CheckConnectedOnly;    // under "As you type", beside the search button
    NoticeDialog* ConnectDiskNotice;  // "Connect the disk <label> (<UUID>)"

signals:
    // The states were evaluated again (after a mount change or a catalogue change).
    void statesChanged();

private:
    void Evaluate();
    void EvaluateSoon();
    void ReloadSettings();
    void RecordSeenDisks();
    void RecordChangedDisks();
    std::map<std::string, DatabaseDisks> EvaluateAll() const;
    void HookLists();
    void HookOpening();
    void OpenTreeEntry(const QModelIndex& cell);

    TMarlMain& m_main;
    DiskSnapshot m_snapshot;
    DatabaseSettingsMap m_settings;
    FileStamp m_settingsStamp;
    std::map<std::string, DatabaseDisks> m_states;  // by RealName
    DiskStateMap m_lastStates;                      // as of the last snapshot
    std::vector<std::string> m_queue;
    bool m_evaluatePending = false;
    bool m_seenAtStart = false;  // the folders were looked at once with rows in the list
    std::unique_ptr<MountWatcher> m_watcher;
};

}  // namespace marl
