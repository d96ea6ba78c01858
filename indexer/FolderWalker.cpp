#include "indexer/FolderWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/IndexFiles.h"

namespace marl {

namespace {

// Folders held open along the current path at most; deeper down, the oldest ones are closed
// and opened again through ".." on the way back up.
constexpr size_t kOpenLevels = 64;

// Closes a directory stream on every way out of a listing, including a write error.
class DirCloser {
public:
    explicit DirCloser(DIR* dir) : m_dir(dir) {}
    ~DirCloser() { ::closedir(m_dir); }
    DirCloser(const DirCloser&) = delete;
    DirCloser& operator=(const DirCloser&) = delete;

private:
    DIR* m_dir;
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FolderWalker::FolderWalker(IndexOutput& output, WalkState& walk, IndexProgress& progress, RunState& runState,
                           std::function<void()> pump, const LocaleFormats& locale)
    : m_output(output),
      m_walk(walk),
      m_progress(progress),
      m_run(runState),
      m_pump(std::move(pump)),
      m_locale(locale) {}

void FolderWalker::IndexMachine(std::string_view path) {
    m_path.assign(path);
    if (m_path.empty() || m_path.back() != '/') m_path.push_back('/');
    try {
        Walk(0, {});
    } catch (...) {
        for (size_t depth = 0; depth < m_levels.size(); ++depth) CloseLevel(depth);
        throw;
    }
}

void FolderWalker::Walk(size_t depth, std::string_view name) {
    if (m_pump) m_pump();
    if (!m_run.IndexingActive) return;

    m_lineWritten = m_walk.LastFolderWritten == m_path;
    if (m_levels.size() <= depth) m_levels.emplace_back();
    Level& level = m_levels[depth];
    level.Names.clear();
    level.Folders.clear();
    if (!OpenLevel(depth, name)) return;  // unreadable or gone: the folder contributes no lines

    if (ReadFolder(level) && WriteFolderEntries(level)) {
        for (const FolderEntry& entry : level.Folders) {
            if (!entry.Descend) continue;
            size_t base = m_path.size();
            const std::string_view child = std::string_view(level.Names).substr(entry.NameOffset, entry.NameLength);
            m_path.append(child).push_back('/');
            Walk(depth + 1, child);
            m_path.resize(base);
            // Closed while deeper folders were walked, and not found again: its remaining
            // subfolders cannot be reached safely.
            if (level.Fd < 0) break;
        }
    }
    if (depth > 0) ReopenParent(depth);
    CloseLevel(depth);
}

// Opens the folder of `depth`: an included folder by its path (a link naming it is followed),
// a folder below it by its name in the parent, never through a link.
bool FolderWalker::OpenLevel(size_t depth, std::string_view name) {
    Level& level = m_levels[depth];
    if (depth == 0) {
        level.Fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        const std::string child(name);
        level.Fd = ::openat(m_levels[depth - 1].Fd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (level.Fd < 0) return false;
    struct stat st {};
    if (::fstat(level.Fd, &st) != 0) {
        CloseLevel(depth);
        return false;
    }
    level.Device = static_cast<std::uint64_t>(st.st_dev);
    level.Inode = static_cast<std::uint64_t>(st.st_ino);
    if (depth >= kOpenLevels) CloseLevel(depth - kOpenLevels);
    return true;
}

void FolderWalker::CloseLevel(size_t depth) {
    Level& level = m_levels[depth];
    if (level.Fd >= 0) ::close(level.Fd);
    level.Fd = -1;
}

// Before the folder of `depth` closes, its parent is opened again if it was closed on the way
// down. ".." is the parent only while nothing was moved: the identity test makes sure.
void FolderWalker::ReopenParent(size_t depth) {
    Level& parent = m_levels[depth - 1];
    const Level& level = m_levels[depth];
    if (parent.Fd >= 0 || level.Fd < 0) return;
    const int fd = ::openat(level.Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == parent.Device &&
        static_cast<std::uint64_t>(st.st_ino) == parent.Inode) {
        parent.Fd = fd;
        return;
    }
    ::close(fd);
}

// Reads the folder once: non-folder entries are written at once, folder entries and links
// to folders are kept in `level` for the second half. False when a stop request came.
bool FolderWalker::ReadFolder(Level& level) {
    // The listing gets a descriptor of its own: the level's stays open for its subfolders.
    const int listFd = ::dup(level.Fd);
    if (listFd < 0) return true;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return true;
    }
    DirCloser closer(dir);
    const int fd = level.Fd;

    while (const dirent* de = ::readdir(dir)) {
        const char* name = de->d_name;
        if (IsDotOrDotDot(name)) continue;
        if (!m_run.IndexingActive) return false;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
        std::int64_t time = FileTimeToLocalUnixSeconds(st.st_mtim.tv_sec, m_locale);
        bool isLink = S_ISLNK(st.st_mode);
        bool isFolder = S_ISDIR(st.st_mode);
        if (isLink) {
            struct stat target {};
            isFolder = ::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        std::string_view nameView(name);
        if (isFolder) {
            level.Folders.push_back({static_cast<std::uint32_t>(level.Names.size()),
                                     static_cast<std::uint32_t>(nameView.size()), st.st_size, time, isLink, false});
            level.Names.append(nameView);
            continue;
        }
        EnsureFolderLine();
        m_output.FileLine(m_walk.FolderCounter, nameView, isLink ? kTypeLink : kTypeFile, st.st_size, time);
        CountItem(nameView);
    }
    return true;
}

// False when a stop request came: the subfolders found so far are then not walked.
bool FolderWalker::WriteFolderEntries(Level& level) {
    for (FolderEntry& entry : level.Folders) {
        if (!m_run.IndexingActive) return false;
        std::string_view name = std::string_view(level.Names).substr(entry.NameOffset, entry.NameLength);
        EnsureFolderLine();
        if (!entry.IsLink && IsExcluded(name)) continue;
        entry.Descend = !entry.IsLink;
        m_output.FileLine(m_walk.FolderCounter, name, entry.IsLink ? kTypeFolderLink : kTypeFolder, entry.Size,
                          entry.Time);
        CountItem(name);
    }
    return true;
}

// A folder's line goes out when its first entry does, so folders without entries get none.
void FolderWalker::EnsureFolderLine() {
    if (m_lineWritten) return;
    ++m_walk.FolderCounter;
    m_walk.LastFolderWritten = m_path;
    m_output.FolderLine(m_walk.FolderCounter, m_path);
    m_lineWritten = true;
}

void FolderWalker::CountItem(std::string_view name) {
    m_progress.LastItemPath.assign(m_path).append(name);
    ++m_progress.ItemCount;
}

bool FolderWalker::IsExcluded(std::string_view name) const {
    size_t length = m_path.size() + name.size() + 1;
    for (const std::string& excluded : m_walk.ExcludeList) {
        if (excluded.size() == length && excluded.back() == '/' && excluded.compare(0, m_path.size(), m_path) == 0 &&
            excluded.compare(m_path.size(), name.size(), name) == 0)
            return true;
    }
    return false;
}

}  // namespace marl
