#include "core/CatalogueStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

std::string CataloguePath(const std::string& dbFolder) {
    return dbFolder + kCatalogueFileName;
}

std::string TimeSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Names of the timed copies of damaged catalogues in the folder.
std::vector<std::string> DamagedCopyNames(const std::string& dbFolder) {
    std::vector<std::string> names;
    const std::string prefix = std::string(kCatalogueFileName) + ".damaged-";
    if (DIR* dir = ::opendir(dbFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name.rfind(prefix, 0) == 0) names.push_back(std::move(name));
        }
        ::closedir(dir);
    }
    return names;
}

// The settings of databases that left the catalogue leave with them (under the caller's lock).
// A settings file that does not read is left alone: it is not the catalogue's to repair.
void DropOrphanSettings(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows) {
    DatabaseSettingsMap settings;
    try {
        settings = ReadDatabaseSettings(dbFolder);
    } catch (const Error&) {
        return;
    }
    const std::size_t before = settings.size();
    std::erase_if(settings, [&](const auto& entry) {
        return std::none_of(rows.begin(), rows.end(), [&](const DatabaseEntry& row) { return row.RealName == entry.first; });
    });
    if (settings.size() != before) WriteDatabaseSettings(dbFolder, settings);
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    FileStamp stamp;
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::int64_t>(st.st_size);
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

CatalogueLock::CatalogueLock(const std::string& dbFolder) {
    MakeDatabasesFolder(dbFolder);
    const std::string path = dbFolder + kCatalogueLockName;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) throw Error("Cannot open the lock file \"" + path + "\": " + ErrnoText(errno));
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        throw Error("Cannot lock \"" + path + "\": " + ErrnoText(err));
    }
}

CatalogueLock::~CatalogueLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor releases the lock
}

bool SameStoredFields(const DatabaseEntry& a, const DatabaseEntry& b) {
    return a.Active == b.Active && a.NameDatabase == b.NameDatabase && a.Include == b.Include &&
           a.Exclude == b.Exclude && a.TotalItems == b.TotalItems && a.SizeDatabase == b.SizeDatabase &&
           a.TimeIndex == b.TimeIndex && a.LastUpdate == b.LastUpdate && a.TypeSheduled == b.TypeSheduled &&
           a.Every == b.Every && a.TimeEvery == b.TimeEvery && a.StartDate == b.StartDate &&
           a.StartTime == b.StartTime && a.RealName == b.RealName && a.ID == b.ID;
}

namespace {

// The key of each row: its RealName and, after a line feed (which no value holds), how many rows
// before it share that name. Rows normally have distinct names; an older catalogue may not, and
// then each such row is still a row of its own.
std::vector<std::string> RowKeys(const std::vector<DatabaseEntry>& rows) {
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const DatabaseEntry& row : rows) keys.push_back(row.RealName + "\n" + std::to_string(seen[row.RealName]++));
    return keys;
}

}  // namespace

std::vector<DatabaseEntry> MergeCatalogue(const std::vector<DatabaseEntry>& base, const std::vector<DatabaseEntry>& mine,
                                          const std::vector<DatabaseEntry>& current) {
    const std::vector<std::string> baseKeys = RowKeys(base);
    const std::vector<std::string> mineKeys = RowKeys(mine);
    const std::vector<std::string> currentKeys = RowKeys(current);
    std::unordered_map<std::string, const DatabaseEntry*> baseByKey;
    for (std::size_t i = 0; i < base.size(); ++i) baseByKey.emplace(baseKeys[i], &base[i]);
    std::unordered_map<std::string, const DatabaseEntry*> currentByKey;
    for (std::size_t i = 0; i < current.size(); ++i) currentByKey.emplace(currentKeys[i], &current[i]);
    const std::unordered_set<std::string> mineKeySet(mineKeys.begin(), mineKeys.end());

    std::vector<DatabaseEntry> merged;
    merged.reserve(mine.size() + current.size());
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const DatabaseEntry& row = mine[i];
        taken.insert(mineKeys[i]);
        auto inBase = baseByKey.find(mineKeys[i]);
        auto inCurrent = currentByKey.find(mineKeys[i]);
        const bool mineChanged = inBase == baseByKey.end() || !SameStoredFields(*inBase->second, row);
        if (mineChanged) {
            merged.push_back(row);
        } else if (inCurrent != currentByKey.end()) {
            // Untouched here: whatever another program made of it is what stays.
            DatabaseEntry theirs = *inCurrent->second;
            theirs.Number = row.Number;
            merged.push_back(std::move(theirs));
        }
        // Untouched here and gone from the file: another program deleted it.
    }
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (taken.count(currentKeys[i]) != 0) continue;
        // Rows this caller knew and removed leave; rows it never saw were added by someone else.
        if (baseByKey.count(currentKeys[i]) != 0 && mineKeySet.count(currentKeys[i]) == 0) continue;
        taken.insert(currentKeys[i]);
        merged.push_back(current[i]);
        merged.back().Number = std::to_string(merged.size());
    }
    return merged;
}

void CatalogueStore::UseFolder(const std::string& dbFolder) {
    if (dbFolder != m_folder) SetFolder(dbFolder);
}

void CatalogueStore::SetFolder(std::string dbFolder) {
    m_folder = std::move(dbFolder);
    m_base.clear();
    m_stamp = FileStamp{};
    m_damaged = false;
}

void CatalogueStore::Load(std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows) {
    const FileStamp before = StampOf(CataloguePath(m_folder));
    try {
        ReadDataBases(m_folder, rows, searchRows);
    } catch (const Error&) {
        m_base = rows;
        m_stamp = before;
        m_damaged = true;
        KeepDamagedCopy(m_folder);
        throw;
    }
    m_base = rows;
    m_stamp = before;
    m_damaged = false;
}

std::vector<DatabaseEntry> CatalogueStore::ReadCurrent() const {
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> unused;
    try {
        ReadDataBases(m_folder, rows, unused);
    } catch (const Error& e) {
        KeepDamagedCopy(m_folder);
        throw Error(std::string(e.what()) + " Nothing was written: the damaged file is kept as it is.");
    }
    return rows;
}

void CatalogueStore::WriteLocked(const std::vector<DatabaseEntry>& rows) {
    const std::string path = CataloguePath(m_folder);
    if (rows.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw Error("Cannot delete \"" + path + "\": " + ErrnoText(errno));
    } else {
        std::vector<SearchDbRow> unused;
        WriteDataBases(m_folder, rows, unused);
    }
    m_stamp = StampOf(path);
    DropOrphanSettings(m_folder, rows);
}

DatabaseSettingsMap CatalogueStore::ReadSettings() const {
    return ReadDatabaseSettings(m_folder);
}

DatabaseSettingsMap CatalogueStore::TransactSettings(const std::function<void(DatabaseSettingsMap&)>& change) {
    CatalogueLock lock(m_folder);
    DatabaseSettingsMap settings = ReadDatabaseSettings(m_folder);
    change(settings);
    const std::vector<DatabaseEntry> rows = ReadCurrent();
    std::erase_if(settings, [&](const auto& entry) {
        return std::none_of(rows.begin(), rows.end(), [&](const DatabaseEntry& row) { return row.RealName == entry.first; });
    });
    WriteDatabaseSettings(m_folder, settings);
    return settings;
}

std::vector<DatabaseEntry> CatalogueStore::Save(const std::vector<DatabaseEntry>& mine) {
    CatalogueLock lock(m_folder);
    std::vector<DatabaseEntry> merged = MergeCatalogue(m_base, mine, ReadCurrent());
    WriteLocked(merged);
    m_base = mine;
    m_damaged = false;
    return merged;
}

std::vector<DatabaseEntry> CatalogueStore::Transact(const std::function<void(std::vector<DatabaseEntry>&)>& change) {
    CatalogueLock lock(m_folder);
    std::vector<DatabaseEntry> rows = ReadCurrent();
    change(rows);
    const FileStamp seen = m_stamp;
    WriteLocked(rows);
    // The caller's base and the stamp of what it last saw stay: a window that shows the list
    // merges this change, and whatever else the file holds now, at its next Refresh or Save.
    m_stamp = seen;
    return rows;
}

std::vector<DatabaseEntry> CatalogueStore::Refresh(const std::vector<DatabaseEntry>& mine) {
    const FileStamp before = StampOf(CataloguePath(m_folder));
    std::vector<DatabaseEntry> current;
    try {
        current = ReadCurrent();
    } catch (const Error&) {
        // Reported once: the next refresh waits for the file to change again.
        m_stamp = before;
        m_damaged = true;
        throw;
    }
    std::vector<DatabaseEntry> merged = MergeCatalogue(m_base, mine, current);
    m_base = std::move(current);
    m_stamp = before;
    m_damaged = false;
    return merged;
}

bool CatalogueStore::ChangedOnDisk() const {
    return !(StampOf(CataloguePath(m_folder)) == m_stamp);
}

std::string KeepDamagedCopy(const std::string& dbFolder) {
    const std::string path = CataloguePath(dbFolder);
    std::string content;
    try {
        content = ReadFileBytes(path);
    } catch (const Error&) {
        return {};
    }
    for (const std::string& name : DamagedCopyNames(dbFolder)) {
        try {
            if (ReadFileBytes(dbFolder + name) == content) return {};
        } catch (const Error&) {
            // An unreadable earlier copy is no reason to skip this one.
        }
    }
    const std::string copy = path + ".damaged-" + TimeSuffix();
    try {
        WriteFileAtomic(copy, content);
    } catch (const Error&) {
        return {};
    }
    return copy;
}

}  // namespace marl
