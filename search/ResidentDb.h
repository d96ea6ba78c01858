#pragma once
// A database's index files held in memory for searching without reading them again: one
// arena of names and one of folder paths, addressed by offsets, and the other fields in plain
// arrays (no heap object per entry). A copy answers exactly what a search reading the files
// answers; a database whose files are damaged is not loaded (the search reads its files).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/CatalogueStore.h"

namespace marl {

// The stamps of a database's two index files (a rename, a rewrite or a touch changes them).
struct IndexStamp {
    FileStamp Entries;
    FileStamp Folders;
    bool operator==(const IndexStamp&) const = default;
};

// The stamps <folder><realName>.dbt and .prt have now.
IndexStamp CurrentIndexStamp(const std::string& databasesFolder, const std::string& realName);

class ResidentDatabase {
public:
    std::string RealName;
    IndexStamp Stamp;  // of the files the copy was read from

    // Entries in file order; lines with an empty name (never a hit) are left out.
    std::size_t EntryCount() const { return m_folder.size(); }
    std::string_view Name(std::size_t i) const {
        return {m_names.data() + m_nameStart[i], m_nameStart[i + 1] - m_nameStart[i] - 1};
    }
    std::uint32_t FolderOf(std::size_t i) const { return m_folder[i]; }
    std::int64_t Size(std::size_t i) const { return m_size[i]; }
    std::int64_t Time(std::size_t i) const { return m_time[i]; }
    char Type(std::size_t i) const { return m_type[i]; }

    std::size_t FolderCount() const { return m_folderStart.size() - 1; }
    std::string_view FolderPath(std::size_t f) const {
        return {m_folders.data() + m_folderStart[f], m_folderStart[f + 1] - m_folderStart[f] - 1};
    }

    // Every name followed by a line feed (no name holds one), entry i at NameStart(i).
    std::string_view NameArena() const { return m_names; }
    std::uint32_t NameStart(std::size_t i) const { return m_nameStart[i]; }
    // The entry whose name (or its line feed) holds arena byte `pos`.
    std::size_t EntryAt(std::size_t pos) const;

    // Bytes of memory the copy holds, the shared folder strings made so far included.
    std::size_t MemoryBytes() const;

    // Result rows share one string per folder. The strings are made on first need and kept with
    // the copy, so that later searches hand out the same strings instead of allocating one per
    // hit (and freeing it with the rows). MakeSharedFolders makes those of the folders of
    // `entries` that do not exist yet (safe from several threads); SharedFolder(f) may be read
    // once a MakeSharedFolders that covered f has returned on the reading thread.
    void MakeSharedFolders(const std::vector<std::uint32_t>& entries) const;
    const std::shared_ptr<const std::string>& SharedFolder(std::size_t f) const { return m_sharedFolders[f]; }

private:
    friend std::shared_ptr<const ResidentDatabase> LoadResidentDatabase(const std::string&, const std::string&);
    friend class ResidentBuilder;

    std::size_t SharedFolderBytes() const;

    std::string m_names;
    std::vector<std::uint32_t> m_nameStart;  // EntryCount() + 1 offsets into m_names
    std::vector<std::uint32_t> m_folder;
    std::vector<std::int64_t> m_size;
    std::vector<std::int64_t> m_time;
    std::vector<char> m_type;
    std::string m_folders;                     // every folder path followed by a line feed
    std::vector<std::uint32_t> m_folderStart;  // FolderCount() + 1 offsets into m_folders

    // FolderCount() entries, null until made; an entry once made never changes.
    mutable std::vector<std::shared_ptr<const std::string>> m_sharedFolders;
    mutable std::size_t m_sharedFolderBytes = 0;
    mutable std::mutex m_sharedFoldersMutex;
};

// Reads <databasesFolder><realName>.dbt and its folder file into memory. Throws marl::Error when
// the files cannot be read, do not belong together, or hold a line a search would reject (a
// line with a name but without its five fields, a field that is not an integer, a folder number
// without a folder line, a folder line without a separator), and when the database is too large
// for 32-bit offsets.
std::shared_ptr<const ResidentDatabase> LoadResidentDatabase(const std::string& databasesFolder,
                                                             const std::string& realName);

}  // namespace marl
