#include "core/IndexFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/Error.h"
#include "core/Format.h"
#include "core/RunMarker.h"
#include "core/Text.h"

namespace marl {

namespace {

constexpr std::string_view kSep = "[///]";

// First separator at or after `from`; npos when there is none. memchr finds the candidate
// '[' quickly, which matters because this runs for every line of a large entry file.
size_t FindSeparator(std::string_view s, size_t from = 0) {
    while (from + kSep.size() <= s.size()) {
        const void* hit = std::memchr(s.data() + from, '[', s.size() - from - kSep.size() + 1);
        if (hit == nullptr) return std::string_view::npos;
        const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
        if (std::memcmp(s.data() + pos, kSep.data(), kSep.size()) == 0) return pos;
        from = pos + 1;
    }
    return std::string_view::npos;
}

// Last separator that ends at or before `end`; npos when there is none.
size_t FindSeparatorBackward(std::string_view s, size_t end) {
    if (end > s.size()) end = s.size();
    return end < kSep.size() ? std::string_view::npos : s.substr(0, end).rfind(kSep);
}

void AppendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, static_cast<size_t>(res.ptr - buf));
}

// Appends `text` without its carriage returns and line feeds, in whole runs.
void AppendWithoutBreaks(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const size_t brk = text.find_first_of("\r\n");
        if (brk == std::string_view::npos) {
            out.append(text);
            return;
        }
        out.append(text.substr(0, brk));
        text.remove_prefix(brk + 1);
    }
}

// The part of a folder-file line after its first separator (the whole line when it has none).
std::string_view PathOf(std::string_view line) {
    const size_t sep = FindSeparator(line);
    return sep == std::string_view::npos ? line : line.substr(sep + kSep.size());
}

// Removes the first blank of the line when it directly follows a tab: the tree view counts
// leading tabs and blanks alike as indentation, so such a blank would deepen the node.
void DropBlankAfterTab(std::string& line) {
    const size_t blank = line.find(' ');
    if (blank != std::string::npos && blank > 0 && line[blank - 1] == '\t') line.erase(blank, 1);
}

}  // namespace

bool SplitFolderLine(std::string_view line, FolderLineView& out) {
    const size_t sep = FindSeparator(line);
    if (sep == std::string_view::npos) return false;
    const auto number = ParseInt64(line.substr(0, sep));
    if (!number) return false;
    out.FolderNumber = *number;
    out.Path = line.substr(sep + kSep.size());
    return true;
}

bool SplitFileLine(std::string_view line, FileLineView& out) {
    const size_t first = FindSeparator(line);
    if (first == std::string_view::npos) return false;
    const auto number = ParseInt64(line.substr(0, first));
    if (!number) return false;
    // Type, size and time never hold a separator but a name may, so the last three fields are
    // taken from the end; whatever lies between them and the folder number is the name.
    const size_t nameStart = first + kSep.size();
    const size_t timeSep = FindSeparatorBackward(line, line.size());
    if (timeSep == std::string_view::npos || timeSep < nameStart) return false;
    const size_t sizeSep = FindSeparatorBackward(line, timeSep);
    if (sizeSep == std::string_view::npos || sizeSep < nameStart) return false;
    const size_t typeSep = FindSeparatorBackward(line, sizeSep);
    if (typeSep == std::string_view::npos || typeSep < nameStart) return false;
    out.FolderNumber = *number;
    out.Name = line.substr(nameStart, typeSep - nameStart);
    out.Type = line.substr(typeSep + kSep.size(), sizeSep - typeSep - kSep.size());
    out.Size = line.substr(sizeSep + kSep.size(), timeSep - sizeSep - kSep.size());
    out.Time = line.substr(timeSep + kSep.size());
    return true;
}

void AppendFileLine(std::string& out, std::int64_t folderNumber, std::string_view name, char type, std::int64_t size,
                    std::int64_t time) {
    AppendInteger(out, folderNumber);
    out.append(kSep);
    AppendWithoutBreaks(out, name);
    out.append(kSep);
    if (type != '\r' && type != '\n') out.push_back(type);
    out.append(kSep);
    AppendInteger(out, size);
    out.append(kSep);
    AppendInteger(out, time);
    out.push_back('\n');
}

void AppendFolderLine(std::string& out, std::int64_t folderNumber, std::string_view path) {
    AppendInteger(out, folderNumber);
    out.append(kSep);
    AppendWithoutBreaks(out, path);
    out.push_back('\n');
}

std::vector<std::string> BuildTreeLines(const std::vector<std::string>& prtLines) {
    std::vector<std::string> tree;
    if (prtLines.empty()) return tree;
    tree.reserve(prtLines.size());
    // The folder separator is whatever ends the first line (the "/" closing its path).
    const char c = prtLines[0].empty() ? '/' : prtLines[0].back();
    std::string_view root = PathOf(prtLines[0]);
    tree.emplace_back(root);
    for (size_t i = 1; i < prtLines.size(); ++i) {
        const std::string_view path = PathOf(prtLines[i]);
        std::string line;
        if (root.find(path) != std::string_view::npos || path.find(root) != std::string_view::npos) {
            // rel starts at the root's last character and is |P| - |R| long, so it holds one
            // separator per level below the root and, after them, the folder's own name.
            std::string_view rel;
            if (path.size() > root.size()) {
                const size_t start = root.empty() ? 0 : root.size() - 1;
                rel = path.substr(start, path.size() - root.size());
            }
            const auto depth = static_cast<size_t>(CountChar(rel, c));
            const std::string tabs(depth, '\t');
            for (size_t n = 0; n < depth; ++n) rel.remove_prefix(rel.find(c) + 1);
            line = tabs;
            if (rel.empty()) {
                root = path;
                line += tabs;
                line += path;
            } else {
                line += rel;
            }
        } else {
            root = path;
            line = path;
        }
        tree.push_back(std::move(line));
    }
    for (std::string& line : tree) DropBlankAfterTab(line);
    return tree;
}

std::string WaitingFolderFileName(const std::string& realName, const struct stat& entryFile) {
    const std::int64_t mtimeNs = static_cast<std::int64_t>(entryFile.st_mtim.tv_sec) * 1000000000 + entryFile.st_mtim.tv_nsec;
    return realName + ".prt.next-" + std::to_string(static_cast<std::uint64_t>(entryFile.st_ino)) + "-" +
           std::to_string(static_cast<std::int64_t>(entryFile.st_size)) + "-" + std::to_string(mtimeNs);
}

IndexPair::~IndexPair() {
    if (m_folderFd >= 0) ::close(m_folderFd);
    if (m_entryFd >= 0) ::close(m_entryFd);
}

IndexPair::IndexPair(IndexPair&& other) noexcept
    : FolderPath(std::move(other.FolderPath)),
      EntryPath(std::move(other.EntryPath)),
      m_folderFd(std::exchange(other.m_folderFd, -1)),
      m_entryFd(std::exchange(other.m_entryFd, -1)) {}

IndexPair& IndexPair::operator=(IndexPair&& other) noexcept {
    if (this != &other) {
        IndexPair old(std::move(*this));
        FolderPath = std::move(other.FolderPath);
        EntryPath = std::move(other.EntryPath);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_entryFd = std::exchange(other.m_entryFd, -1);
    }
    return *this;
}

int IndexPair::ReleaseFolderFd() {
    return std::exchange(m_folderFd, -1);
}

int IndexPair::ReleaseEntryFd() {
    return std::exchange(m_entryFd, -1);
}

namespace {

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string IndexAgain(const std::string& dbFolder, const std::string& realName, const std::string& why) {
    return "The index files \"" + dbFolder + realName + ".prt\" and \"" + dbFolder + realName + ".dbt\" " + why +
           ". Please index this database again.";
}

// An entry file left under its temporary name with no folder file beside it: a run of an older
// version was killed between renaming the new folder file into place and the entry file.
bool OldRunStoppedBetweenRenames(const std::string& dbFolder, const std::string& realName) {
    struct stat tmp {};
    if (::lstat((dbFolder + realName + ".dbt.tmp").c_str(), &tmp) != 0) return false;
    if (FileExists(dbFolder + realName + ".prt.tmp")) return false;
    return !FileExists(dbFolder + WaitingFolderFileName(realName, tmp));
}

}  // namespace

IndexPair OpenIndexPair(const std::string& dbFolder, const std::string& realName) {
    const std::string entryPath = dbFolder + realName + ".dbt";
    // A run that renames while the pair is opened is caught by the inode test at the end: the
    // entry file held open keeps its inode number from being reused meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        IndexPair pair;
        pair.EntryPath = entryPath;
        pair.m_entryFd = OpenForReading(entryPath);
        if (pair.m_entryFd < 0) throw Error("Cannot open \"" + entryPath + "\": " + ErrnoText(errno));
        struct stat entry {};
        if (::fstat(pair.m_entryFd, &entry) != 0) throw Error("Cannot read \"" + entryPath + "\": " + ErrnoText(errno));
        if (OldRunStoppedBetweenRenames(dbFolder, realName))
            throw Error(IndexAgain(dbFolder, realName, "do not belong together (an index run was interrupted)"));

        const std::string waiting = dbFolder + WaitingFolderFileName(realName, entry);
        pair.FolderPath = waiting;
        pair.m_folderFd = OpenForReading(waiting);
        if (pair.m_folderFd < 0) {
            pair.FolderPath = dbFolder + realName + ".prt";
            pair.m_folderFd = OpenForReading(pair.FolderPath);
            if (pair.m_folderFd < 0)
                throw Error("Cannot open \"" + pair.FolderPath + "\": " + ErrnoText(errno) +
                            ". Please index this database again.");
        }
        struct stat now {};
        if (::lstat(entryPath.c_str(), &now) == 0 && SameFile(now, entry)) return pair;
    }
    throw Error(IndexAgain(dbFolder, realName, "keep changing while they are read (is an index run writing them?)"));
}

void RecoverIndexPair(const std::string& dbFolder, const std::string& realName) {
    const std::string base = dbFolder + realName;
    // An older version renamed the folder file first: its entry file, already synced, follows.
    if (OldRunStoppedBetweenRenames(dbFolder, realName)) ::rename((base + ".dbt.tmp").c_str(), (base + ".dbt").c_str());
    // The entry file's temporary goes first, so that no moment shows it without the folder file
    // waiting for it (which readers would take for the older version's interrupted run).
    ::unlink((base + ".dbt.tmp").c_str());

    const std::string prefix = realName + ".prt.next-";
    std::vector<std::string> waiting;
    if (DIR* dir = ::opendir(dbFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (std::string_view(e->d_name).substr(0, prefix.size()) == prefix) waiting.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    struct stat entry {};
    const std::string current =
        ::lstat((base + ".dbt").c_str(), &entry) == 0 ? WaitingFolderFileName(realName, entry) : std::string();
    for (const std::string& name : waiting) {
        const std::string path = dbFolder + name;
        if (name == current) {
            if (::rename(path.c_str(), (base + ".prt").c_str()) != 0)
                throw Error("Cannot replace the index file \"" + base + ".prt\": " + ErrnoText(errno));
        } else {
            ::unlink(path.c_str());
        }
    }
    ::unlink((base + ".prt.tmp").c_str());
}

void RecoverIndexFolder(const std::string& dbFolder) {
    // The stems that something of an interrupted run is left of.
    std::vector<std::string> stems;
    if (DIR* dir = ::opendir(dbFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            const std::size_t waiting = name.find(".prt.next-");
            if (waiting != std::string_view::npos && waiting > 0) stems.emplace_back(name.substr(0, waiting));
            for (std::string_view ending : {std::string_view(".prt.tmp"), std::string_view(".dbt.tmp")}) {
                if (name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending)
                    stems.emplace_back(name.substr(0, name.size() - ending.size()));
            }
        }
        ::closedir(dir);
    }
    if (stems.empty()) return;
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    if (!CreateRunMarker(dbFolder).Taken) return;  // a live run is writing: it puts its own files right
    try {
        for (const std::string& stem : stems) RecoverIndexPair(dbFolder, stem);
    } catch (...) {
        ReleaseRunMarker(dbFolder);
        throw;
    }
    ReleaseRunMarker(dbFolder);
}

bool BuildTreeFile(const std::string& prtPath, const std::string& treePath) {
    const std::string content = ReadFileBytes(prtPath);
    if (content.size() < 3) return false;
    WriteFileAtomic(treePath, JoinLines(BuildTreeLines(SplitLines(content))));
    return true;
}

}  // namespace marl
