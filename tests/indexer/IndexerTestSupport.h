#pragma once
// Real folders for the indexer and companion tests: a fresh temporary folder, small tree
// builders, and the index files read back into comparable records.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/IndexFiles.h"
#include "core/Text.h"

namespace marl::testing {

class TempDir {
public:
    TempDir() {
        // Under /tmp (world-traversable) so that a test may read it as another user.
        std::string pattern = "/tmp/marl-indexer-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    ~TempDir() {
        std::error_code ec;
        // Give back permissions a test took away so that everything can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 m_path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with "/".
    const std::string& Path() const { return m_path; }
    std::string operator/(std::string_view rel) const { return m_path + std::string(rel); }

private:
    std::string m_path;
};

inline void MakeDir(const std::string& path) {
    std::filesystem::create_directories(path);
}

inline void WriteFile(const std::string& path, std::string_view content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

inline void MakeLink(const std::string& target, const std::string& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

// Sets the modification time of an entry itself (a link's own time for a link).
inline void SetMTime(const std::string& path, std::int64_t unixSeconds) {
    timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set time of " + path);
}

inline std::int64_t LStatSize(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    return st.st_size;
}

inline std::int64_t LStatMTime(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    return st.st_mtim.tv_sec;
}

// One entry line, its folder number resolved to the folder path.
struct Entry {
    std::string Folder;  // path with final "/"
    std::string Name;
    char Type = 0;
    std::int64_t Size = 0;
    std::int64_t Time = 0;
    auto Key() const { return std::tie(Folder, Name, Type, Size, Time); }
    bool operator<(const Entry& o) const { return Key() < o.Key(); }
    bool operator==(const Entry& o) const { return Key() == o.Key(); }
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.Folder << " | " << e.Name << " | " << e.Type << " | " << e.Size << " | " << e.Time << "}";
}

// The two index files of a database read back. Throws when they break the format rules the
// readers rely on: dense folder numbers from 0, a header line, known folder numbers that
// never decrease, non-folder entries before folder entries within a folder's block.
struct IndexContent {
    std::vector<std::string> Folders;  // .prt paths by FolderNumber
    std::vector<Entry> Entries;        // .dbt lines in file order
    std::vector<std::int64_t> EntryFolderNumbers;

    std::set<std::string> FolderSet() const { return {Folders.begin(), Folders.end()}; }
    std::multiset<Entry> EntrySet() const { return {Entries.begin(), Entries.end()}; }
};

inline IndexContent ReadIndex(const std::string& dbFolder, const std::string& realName) {
    IndexContent content;
    auto prt = ReadFileLines(dbFolder + realName + ".prt");
    for (size_t i = 0; i < prt.size(); ++i) {
        FolderLineView view;
        if (!SplitFolderLine(prt[i], view) || view.FolderNumber != static_cast<std::int64_t>(i))
            throw std::runtime_error("folder line " + std::to_string(i) + " is \"" + prt[i] + "\"");
        content.Folders.emplace_back(view.Path);
    }
    auto dbt = ReadFileLines(dbFolder + realName + ".dbt");
    if (dbt.empty() || dbt[0] != ";Databases - NOT EDIT - v.2020") throw std::runtime_error("entry file header");
    std::int64_t lastNumber = -1;
    bool folderEntrySeen = false;
    for (size_t i = 1; i < dbt.size(); ++i) {
        FileLineView view;
        if (!SplitFileLine(dbt[i], view)) throw std::runtime_error("entry line \"" + dbt[i] + "\"");
        if (view.FolderNumber < lastNumber || view.FolderNumber >= static_cast<std::int64_t>(prt.size()))
            throw std::runtime_error("folder number out of order in \"" + dbt[i] + "\"");
        if (view.FolderNumber != lastNumber) folderEntrySeen = false;
        lastNumber = view.FolderNumber;
        if (view.Type.size() != 1) throw std::runtime_error("type in \"" + dbt[i] + "\"");
        char type = view.Type[0];
        bool isFolder = type == 'f' || type == 'F';
        if (!isFolder && folderEntrySeen) throw std::runtime_error("file after folder entry: \"" + dbt[i] + "\"");
        folderEntrySeen = folderEntrySeen || isFolder;
        auto size = ParseInt64(view.Size);
        auto time = ParseInt64(view.Time);
        if (!size || !time) throw std::runtime_error("numbers in \"" + dbt[i] + "\"");
        content.Entries.push_back(
            {content.Folders[static_cast<size_t>(view.FolderNumber)], std::string(view.Name), type, *size, *time});
        content.EntryFolderNumbers.push_back(view.FolderNumber);
    }
    return content;
}

}  // namespace marl::testing
