/*
 * Loads a database's folder and entry files into a ResidentDatabase held in memory. Folder paths
 * are packed into one string, each followed by a line feed and found by a 32-bit start offset.
 * Entry names are packed the same way, beside parallel arrays of folder index, size, time and
 * type. Both files are stamped from their open descriptors before being read, and each line is
 * checked as it is copied, so damage is reported with its line number. Shared folder-path strings
 * are made on demand under a mutex, and their estimated bytes count toward MemoryBytes.
 */
#include "search/ResidentDb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "search/EntryFile.h"
#include "search/MappedFile.h"

namespace marl {

namespace {

constexpr std::string_view kSep = "[///]";

FileStamp StampOfFd(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Error("Cannot read \"" + path + "\": " + ErrnoText(errno));
    FileStamp stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::int64_t>(st.st_size);
    // Example: 5 s and 7 ns give 5000000007.
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

[[noreturn]] void Damaged(const std::string& path, std::int64_t line, const std::string& what) {
    throw Error("Malformed line " + std::to_string(line) + " in \"" + path + "\": " + what +
                ". Please index this database again.");
}

// Offsets into the arenas are stored as uint32, so a byte count above 4294967295 is refused.
void CheckOffset(std::size_t bytes, const std::string& path) {
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw Error("\"" + path + "\" is too large to be held in memory; it is searched from the file.");
    }
}

}  // namespace

// Stamps by path without opening the files, to be compared with the stamp a loaded database took
// from its descriptors.
IndexStamp CurrentIndexStamp(const std::string& databasesFolder, const std::string& realName) {
    std::string folder = databasesFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return {StampOf(folder + realName + ".dbt"), StampOf(folder + realName + ".prt")};
}

// upper_bound finds the first start greater than pos, and the entry before it holds pos. With
// starts 0, 4 and 9, pos 6 gives index 2, so the result is 1; the line feed at 8 also belongs to
// entry 1.
std::size_t ResidentDatabase::EntryAt(std::size_t pos) const {
    auto it = std::upper_bound(m_nameStart.begin(), m_nameStart.end(), static_cast<std::uint32_t>(pos));
    return static_cast<std::size_t>(it - m_nameStart.begin()) - 1;
}

std::size_t ResidentDatabase::MemoryBytes() const {
    // Capacities are counted rather than sizes, since reserved but unused space is still held.
    return sizeof(*this) + m_names.capacity() + m_folders.capacity() +
           (m_nameStart.capacity() + m_folder.capacity() + m_folderStart.capacity()) * sizeof(std::uint32_t) +
           (m_size.capacity() + m_time.capacity()) * sizeof(std::int64_t) + m_type.capacity() +
           m_sharedFolders.capacity() * sizeof(m_sharedFolders[0]) + SharedFolderBytes();
}

std::size_t ResidentDatabase::SharedFolderBytes() const {
    std::lock_guard lock(m_sharedFoldersMutex);
    return m_sharedFolderBytes;
}

void ResidentDatabase::MakeSharedFolders(const std::vector<std::uint32_t>& entries) const {
    // One string and its counter in one allocation; a path longer than the string's own
    // buffer takes a second one.
    constexpr std::size_t kMadeBytes = 64;
    std::lock_guard lock(m_sharedFoldersMutex);
    for (std::uint32_t e : entries) {
        // Slots are indexed by folder number, so entries in one folder share one string, and a
        // slot already made is skipped.
        std::shared_ptr<const std::string>& shared = m_sharedFolders[m_folder[e]];
        if (shared) continue;
        const std::string_view path = FolderPath(m_folder[e]);
        shared = std::make_shared<const std::string>(path);
        // Example: a 20-byte path counts 64 + 21 = 85 bytes, and a 10-byte path counts 64.
        m_sharedFolderBytes += kMadeBytes + (path.size() > 15 ? path.size() + 1 : 0);
    }
}

class ResidentBuilder {
public:
    static void Folders(ResidentDatabase& db, std::string_view all, const std::string& path) {
        CheckOffset(all.size(), path);
        // Counting line feeds plus one gives an upper bound on the number of lines, so the
        // reserves are enough.
        const auto lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
        db.m_folderStart.reserve(lines + 1);
        db.m_folders.reserve(all.size());
        std::int64_t lineNumber = 0;
        // Every line of the file is a folder number, the last one too when it lacks its line feed.
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t nl = all.find('\n', pos);
            if (nl == std::string_view::npos) nl = all.size();
            std::string_view line = StripCarriageReturn(all.substr(pos, nl - pos));
            ++lineNumber;
            if (line.size() > FolderFile::kMaxLineBytes) Damaged(path, lineNumber, "the line is too long");
            std::size_t sep = line.find(kSep);
            if (sep == std::string_view::npos) Damaged(path, lineNumber, "the folder line has no separator");
            // The text before the separator is not read: a folder's number is its line's position.
            // Lines "0[///]/a" and "1[///]/bc" give "/a\n/bc\n" with starts 0, 3 and then 7.
            db.m_folderStart.push_back(static_cast<std::uint32_t>(db.m_folders.size()));
            db.m_folders.append(line.substr(sep + kSep.size()));
            db.m_folders += '\n';
            pos = nl + 1;
        }
        CheckOffset(db.m_folders.size(), path);
        // The closing offset lets folder i span m_folderStart[i] up to the byte before
        // m_folderStart[i + 1].
        db.m_folderStart.push_back(static_cast<std::uint32_t>(db.m_folders.size()));
        // One empty slot per folder, filled later by MakeSharedFolders.
        db.m_sharedFolders.resize(db.FolderCount());
    }

    static void Entries(ResidentDatabase& db, std::string_view all, const std::string& path) {
        std::size_t nl = all.find('\n');
        // The first line is the header and is skipped; a file without a line feed has no entries.
        std::string_view body = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
        db.m_nameStart.reserve(lines + 1);
        db.m_folder.reserve(lines);
        db.m_size.reserve(lines);
        db.m_time.reserve(lines);
        db.m_type.reserve(lines);
        std::int64_t lineNumber = 1;  // the header
        const std::size_t folderCount = db.FolderCount();
        ForEachLine(body, 0, [&](std::string_view line, std::size_t) {
            ++lineNumber;
            if (line.size() > EntryFileReader::kMaxLineBytes) Damaged(path, lineNumber, "the line is too long");
            EntryLine entry;
            // Lines that SplitEntryName rejects are skipped without error.
            if (!SplitEntryName(line, entry)) return true;  // never a hit
            if (!entry.Complete) Damaged(path, lineNumber, "the line does not have five fields");
            std::optional<std::int64_t> folder = ParseInt64(entry.FolderNumber);
            std::optional<std::int64_t> size = ParseInt64(entry.Size);
            std::optional<std::int64_t> time = ParseInt64(entry.Time);
            if (!folder) Damaged(path, lineNumber, "the folder number is not an integer");
            if (!size) Damaged(path, lineNumber, "the size is not an integer");
            if (!time) Damaged(path, lineNumber, "the time is not an integer");
            // Folder numbers are checked against the folders already loaded, which is why Folders
            // must run before Entries.
            if (*folder < 0 || static_cast<std::size_t>(*folder) >= folderCount) {
                Damaged(path, lineNumber, "folder number " + std::to_string(*folder) + " has no folder line");
            }
            db.m_nameStart.push_back(static_cast<std::uint32_t>(db.m_names.size()));
            db.m_names.append(entry.Name);
            db.m_names += '\n';
            // Checking after each append keeps the start offset of the next name within 32 bits.
            CheckOffset(db.m_names.size(), path);
            db.m_folder.push_back(static_cast<std::uint32_t>(*folder));
            db.m_size.push_back(*size);
            db.m_time.push_back(*time);
            db.m_type.push_back(entry.Type);
            return true;
        });
        db.m_nameStart.push_back(static_cast<std::uint32_t>(db.m_names.size()));
        // Capacity left over from the appends is released, because MemoryBytes counts capacity.
        db.m_names.shrink_to_fit();
    }
};

std::shared_ptr<const ResidentDatabase> LoadResidentDatabase(const std::string& databasesFolder,
                                                             const std::string& realName) {
    std::string folder = databasesFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    IndexPair pair = OpenIndexPair(folder, realName);
    auto db = std::make_shared<ResidentDatabase>();
    db->RealName = realName;
    // Held in an optional so that the folder mapping can be released as soon as its lines are
    // copied, before the entries are built.
    std::optional<MappedFile> folders(std::in_place, pair.ReleaseFolderFd(), pair.FolderPath,
                                      MappedFile::Access::Sequential);
    MappedFile entries(pair.ReleaseEntryFd(), pair.EntryPath, MappedFile::Access::Sequential);
    // The stamps of the files as they were opened: a change after this makes the copy stale.
    db->Stamp.Entries = StampOfFd(entries.Fd(), pair.EntryPath);
    db->Stamp.Folders = StampOfFd(folders->Fd(), pair.FolderPath);
    ResidentBuilder::Folders(*db, folders->View(), pair.FolderPath);
    folders.reset();
    // A name of the arena is found by its start offset: with a line feed after each name, the
    // names and their offsets must fit 32 bits.
    ResidentBuilder::Entries(*db, entries.View(), pair.EntryPath);
    return db;
}

}  // namespace marl
