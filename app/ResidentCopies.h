#pragma once
// The window's resident copies of the checked databases of the search list. They are loaded one
// at a time on a background thread after start-up, after the list changes and whenever a
// database's files change on disk (an index run here or by the companion, an import), which a
// light timer notices by the files' stamps. A copy whose files have changed is never used.

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "search/ResidentDb.h"

namespace marl {

class SearchDbListModel;

class ResidentCopies : public QObject {
    Q_OBJECT
public:
    // `databasesFolder` is asked again at every refresh: the folder can change in the setup dialog.
    ResidentCopies(std::function<std::string()> databasesFolder, SearchDbListModel& rows, QObject* parent);
    ~ResidentCopies() override;

    // The copy of `realName` when it was read from the files that are there now; null otherwise.
    std::shared_ptr<const ResidentDatabase> Current(const std::string& realName) const;
    // True while a copy is being read or one is wanted that is missing or stale.
    bool Busy() const { return m_loader.joinable(); }
    // Bytes held by all copies.
    std::size_t MemoryBytes() const;

    // Starts reading the next copy that is missing or stale, if any and none is being read.
    void Refresh();

    // How often the files' stamps are looked at, in milliseconds.
    static constexpr int kPollMs = 1000;

signals:
    // A copy was read (or could not be read); the next one is started by itself.
    void Loaded();

private:
    // The next checked row whose copy is missing or stale, or "".
    std::string NextWanted(const std::string& folder);
    void TakeLoaded(const std::string& realName, std::shared_ptr<const ResidentDatabase> copy, IndexStamp tried);

    std::function<std::string()> m_folder;
    SearchDbListModel& m_rows;
    std::map<std::string, std::shared_ptr<const ResidentDatabase>> m_copies;
    // Databases whose files could not be read into a copy, with the stamps they had then: they
    // are tried again only when their files change.
    std::map<std::string, IndexStamp> m_failed;
    std::thread m_loader;
    QTimer m_poll;
    QTimer m_soon;  // a refresh shortly after the list changed
};

}  // namespace marl
