#pragma once
// The one owner of Databases.ini. Every change, from the window or the companion, is a locked
// transaction: take an exclusive lock of the databases folder, read the file as it is now,
// apply the change to its rows by RealName, and replace the file atomically. Rows that another
// program added or changed meanwhile are kept, and a file that fails to read is never written.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/DatabaseEntry.h"
#include "core/DatabaseSettings.h"

namespace marl {

inline constexpr const char* kCatalogueLockName = "Databases.lock";

// What identifies one version of a file on disk; a change by anyone changes it.
struct FileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

// Holds an exclusive flock on <dbFolder>Databases.lock for its lifetime. The folder is created
// (one level) when missing. Throws marl::Error when the lock file cannot be opened.
class CatalogueLock {
public:
    explicit CatalogueLock(const std::string& dbFolder);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

private:
    int m_fd = -1;
};

// True when two rows hold the same values in every field the catalogue file stores.
bool SameStoredFields(const DatabaseEntry& a, const DatabaseEntry& b);

// Applies to `current` (the rows on disk now) what changed between `base` (the rows the caller
// last read or wrote) and `mine` (the caller's rows now): rows added or changed in `mine` replace
// or join the current ones, rows removed from `base` leave. Current rows the caller never saw
// stay. The result lists the caller's rows in its order, then the rest in the file's order.
std::vector<DatabaseEntry> MergeCatalogue(const std::vector<DatabaseEntry>& base, const std::vector<DatabaseEntry>& mine,
                                          const std::vector<DatabaseEntry>& current);

class CatalogueStore {
public:
    explicit CatalogueStore(std::string dbFolder = {}) : m_folder(std::move(dbFolder)) {}

    // Points the store at another databases folder; what it knew of the old one is forgotten.
    void SetFolder(std::string dbFolder);
    // SetFolder only when `dbFolder` is another folder than the store's.
    void UseFolder(const std::string& dbFolder);
    const std::string& Folder() const { return m_folder; }

    // Reads the catalogue into `rows` (and the search list). A damaged file leaves the complete
    // rows before the damage in `rows`, keeps a copy of the file named with the time beside it,
    // marks the store damaged and throws the marl::Error that names the line.
    void Load(std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows);

    // Writes the caller's rows as one transaction (see MergeCatalogue) and returns what the file
    // holds afterwards. `mine` becomes the base of the next Save. Throws, writing nothing, when
    // the file on disk does not read.
    std::vector<DatabaseEntry> Save(const std::vector<DatabaseEntry>& mine);

    // One transaction with a change of the caller's: `change` gets the rows on disk now and edits
    // them; the result is written (an empty result removes the file) and returned. The base of
    // Save and Refresh stays as it was, so a caller showing a list takes the change in with its
    // next Save or Refresh (ChangedOnDisk() is true afterwards).
    std::vector<DatabaseEntry> Transact(const std::function<void(std::vector<DatabaseEntry>&)>& change);

    // Reads the file as it is now and returns the caller's rows with what others changed merged
    // in (see MergeCatalogue), without writing; the file's rows become the base. Throws on a
    // damaged file.
    std::vector<DatabaseEntry> Refresh(const std::vector<DatabaseEntry>& mine);

    // Makes `rows` the base without reading: for a caller that got its rows elsewhere.
    void SetBase(std::vector<DatabaseEntry> rows) { m_base = std::move(rows); }

    // Makes ChangedOnDisk() true until the next Load, Save or Refresh.
    void ForgetStamp() { m_stamp = FileStamp{}; m_stamp.Size = -1; }

    // The per-database settings beside the catalogue (see core/DatabaseSettings.h).
    DatabaseSettingsMap ReadSettings() const;
    // One locked transaction over the per-database settings: `change` edits them as the file
    // holds them now; entries of RealNames the catalogue no longer has are dropped. Returns
    // what was written.
    DatabaseSettingsMap TransactSettings(const std::function<void(DatabaseSettingsMap&)>& change);

    // True when the file is not the one this store last read or wrote.
    bool ChangedOnDisk() const;
    // True after a Load that met a damaged file, until a Load or Save succeeds.
    bool Damaged() const { return m_damaged; }

private:
    std::vector<DatabaseEntry> ReadCurrent() const;
    void WriteLocked(const std::vector<DatabaseEntry>& rows);

    std::string m_folder;
    std::vector<DatabaseEntry> m_base;
    FileStamp m_stamp;
    bool m_damaged = false;
};

// Copies a damaged catalogue to "Databases.ini.damaged-YYYYMMDD-HHMMSS" beside it unless a copy
// with the same content exists; returns the copy's path (empty when none was needed or possible).
std::string KeepDamagedCopy(const std::string& dbFolder);

}  // namespace marl
