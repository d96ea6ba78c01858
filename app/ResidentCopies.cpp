/*
 * Keeps in-memory copies of the checked databases and reads them one at a time on a single
 * background thread. A repeating timer, and a zero-delay single-shot timer started by list
 * changes, both call Refresh, which picks the next missing or stale copy. The loader posts its
 * result back to the window's thread. There TakeLoaded stores the copy or the failure and calls
 * Refresh again.
 */
#include "app/ResidentCopies.h"

#include <functional>
#include <set>
#include <utility>

#include "app/SearchDbListModel.h"
#include "core/Error.h"
#include "core/RunState.h"

namespace marl {

ResidentCopies::ResidentCopies(std::function<std::string()> databasesFolder, SearchDbListModel& rows, QObject* parent)
    : QObject(parent), m_folder(std::move(databasesFolder)), m_rows(rows) {
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ResidentCopies::Refresh);
    m_poll.start();
    m_soon.setSingleShot(true);
    // Several row changes in one event-loop pass restart the same single-shot timer, so they lead
    // to one refresh.
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &ResidentCopies::Refresh);
    // The list was rebuilt or a check mark changed.
    auto soon = [this] { m_soon.start(); };
    connect(&m_rows, &QAbstractItemModel::modelReset, this, soon);
    connect(&m_rows, &QAbstractItemModel::dataChanged, this, soon);
    m_soon.start();
}

ResidentCopies::~ResidentCopies() {
    if (m_loader.joinable()) m_loader.join();
}

std::shared_ptr<const ResidentDatabase> ResidentCopies::Current(const std::string& realName) const {
    auto it = m_copies.find(realName);
    if (it == m_copies.end()) return nullptr;
    // The stamp is taken now, so a copy read before an index run or import rewrote the files gives
    // null.
    if (it->second->Stamp != CurrentIndexStamp(m_folder(), realName)) return nullptr;
    return it->second;
}

std::size_t ResidentCopies::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, copy] : m_copies) bytes += copy->MemoryBytes();
    return bytes;
}

std::string ResidentCopies::NextWanted(const std::string& folder) {
    std::set<std::string> checked;
    for (const SearchDbRow& row : m_rows.Rows()) {
        if (row.Checked) checked.insert(row.NameRealHide);
    }
    // Copies of databases no longer checked give their memory back.
    std::erase_if(m_copies, [&](const auto& item) { return !checked.count(item.first); });
    for (const std::string& realName : checked) {
        if (realName == AppRunState().CurrentRealName) continue;  // being written now
        const IndexStamp now = CurrentIndexStamp(folder, realName);
        if (!now.Entries.Exists) continue;  // not indexed yet
        auto copy = m_copies.find(realName);
        if (copy != m_copies.end() && copy->second->Stamp == now) continue;
        auto failed = m_failed.find(realName);
        // A failed read is retried only once the stamp differs from the one recorded when it
        // failed; otherwise every poll would reread the same database.
        if (failed != m_failed.end() && failed->second == now) continue;
        return realName;
    }
    return {};
}

void ResidentCopies::Refresh() {
    if (m_loader.joinable()) return;  // one copy at a time; the next follows when it is read
    if (AppRunState().IndexingActive) return;  // the run's files change until it ends
    const std::string folder = m_folder();
    const std::string realName = NextWanted(folder);
    if (realName.empty()) return;
    m_loader = std::thread([this, folder, realName] {
        // Taken before reading, so files that change during a failed read leave an older stamp
        // behind, and a later refresh tries again.
        const IndexStamp tried = CurrentIndexStamp(folder, realName);
        std::shared_ptr<const ResidentDatabase> copy;
        try {
            copy = LoadResidentDatabase(folder, realName);
        } catch (const std::exception&) {
            // A damaged or vanished database is searched from its files, which report what is wrong.
        }
        QMetaObject::invokeMethod(
            this, [this, realName, copy, tried] { TakeLoaded(realName, copy, tried); }, Qt::QueuedConnection);
    });
}

void ResidentCopies::TakeLoaded(const std::string& realName, std::shared_ptr<const ResidentDatabase> copy,
                                IndexStamp tried) {
    // The thread posted this call as its last act, so the join returns at once and clears
    // joinable, letting the Refresh below start the next load.
    m_loader.join();
    if (copy) {
        m_copies[realName] = std::move(copy);
        m_failed.erase(realName);
    } else {
        m_copies.erase(realName);
        m_failed[realName] = tried;
    }
    emit Loaded();
    Refresh();
}

}  // namespace marl
