/*
 * Wraps POSIX file calls for the export and import and turns each errno failure into marl::Error.
 * Fd owns a descriptor and closes it on every exit; CopyInto streams a source in blocks into an
 * open descriptor, calling the pump after each block, and the copy functions build on it. The
 * scratch folder is emptied through descriptors opened with O_NOFOLLOW and entries examined
 * without following links.
 */
#include "dbadmin/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include "core/Error.h"
#include "core/ProgramFolders.h"
#include "core/Text.h"

namespace marl {

namespace {

// 1 << 20 is 1,048,576 bytes; CopyInto allocates one such buffer per call.
constexpr size_t kCopyBlock = 1 << 20;  // bytes per read/write of a copy

// A negative value means no descriptor: the destructor closes only values of 0 and above, and
// Close sets -1 so the destructor never closes twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Closes now so that a failing close (delayed write error) can be reported.
    int Close() {
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// write may take fewer bytes than asked, so the loop advances by what was written: asked for
// 1,048,576 and given 600,000, the next call sends the remaining 448,576. EINTR retries.
void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot write \"" + path + "\": " + ErrnoText(errno));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Streams `src` into the open descriptor `out` (which names `dst` in messages).
void CopyInto(const std::string& src, int out, const std::string& dst, const PumpFn& pump) {
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) throw Error("Cannot open \"" + src + "\": " + ErrnoText(errno));
    auto buf = std::make_unique<char[]>(kCopyBlock);
    while (true) {
        ssize_t n = ::read(in.Get(), buf.get(), kCopyBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot read \"" + src + "\": " + ErrnoText(errno));
        }
        // read returns 0 only at end of file; a 3.5 MiB file gives blocks of 1, 1, 1 and 0.5 MiB,
        // so the pump runs four times.
        if (n == 0) break;
        WriteAll(out, buf.get(), static_cast<size_t>(n), dst);
        if (pump) pump();
    }
}

std::string UniqueSibling(const std::string& path) {
    // The process id plus a counter shared by every call keep temporary names apart, e.g.
    // "out.exp.part-1234-0" then "out.exp.part-1234-1".
    static std::atomic<unsigned> counter{0};
    return path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

namespace {

// Folders below the scratch folder that are still emptied; anything deeper was not made by us.
constexpr int kMaxTmpDepth = 64;

// Trailing slashes go but a lone "/" stays: "/tmp/x//" becomes "/tmp/x", "///" becomes "/".
std::string WithoutTrailingSlash(const std::string& folder) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Deletes every non-folder entry below the folder open as `fd`, entering real folders only:
// each step goes through a descriptor opened with O_NOFOLLOW, so no link is ever followed.
void EmptyFolderAt(int fd, int depth) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and `fd` stays open for the *at calls below.
    const int listFd = ::dup(fd);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (d == nullptr) {
        ::close(listFd);
        return;
    }
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(fd, name.c_str(), 0);  // a link goes itself; a folder put there meanwhile stays
            continue;
        }
        // A folder at this depth is not entered; its contents stay, so the root cannot be removed
        // afterwards.
        if (depth >= kMaxTmpDepth) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;  // replaced by a link meanwhile, or unreadable
        // Subfolders are only emptied, never removed, so any subfolder keeps the root from being
        // removed at the end.
        EmptyFolderAt(sub, depth + 1);
        ::close(sub);
    }
}

}  // namespace

TmpFolderFound EmptyTmpFolder(const std::string& folder) {
    const std::string root = WithoutTrailingSlash(folder);
    // O_NOFOLLOW makes the open fail when the path itself is a link, so a link is handled below
    // instead of being entered.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return TmpFolderFound::Nothing;
        struct stat st {};
        if (::lstat(root.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return TmpFolderFound::Folder;  // unreadable
        // A link (wherever it leads) or a file stands where our folder belongs: it goes itself.
        if (::unlink(root.c_str()) != 0) return TmpFolderFound::Folder;
        ::mkdir(root.c_str(), 0700);
        return TmpFolderFound::LinkOrFile;
    }
    EmptyFolderAt(fd, 0);
    ::close(fd);
    ::rmdir(root.c_str());  // does not follow a link put there meanwhile
    return TmpFolderFound::Folder;
}

TmpFolderFound PrepareTmpFolder(const std::string& folder) {
    const TmpFolderFound found = EmptyTmpFolder(folder);
    const std::string root = WithoutTrailingSlash(folder);
    // EEXIST is accepted: the emptying may leave the folder standing, remade after a link or not
    // removable because something stayed inside.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("Cannot create the folder \"" + folder + "\": " + ErrnoText(errno));
    struct stat st {};
    // lstat sees a link put here meanwhile rather than its target; a folder owned by another user
    // is refused as well.
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw Error("The temporary folder \"" + folder + "\" is not a folder of this program's own; nothing was written");
    return found;
}

void EnsureFolder(const std::string& folder) {
    if (DirectoryExists(folder)) return;
    // EEXIST is accepted in case the folder appeared after the check; only the last level is made,
    // so a missing parent fails.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        throw Error("Cannot create the folder \"" + folder + "\": " + ErrnoText(errno));
}

void CopyFileReplacing(const std::string& src, const std::string& dst, const PumpFn& pump) {
    // O_NOFOLLOW: the target folder is ours; a link planted there must not redirect the copy.
    Fd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (out.Get() < 0) throw Error("Cannot create \"" + dst + "\": " + ErrnoText(errno));
    try {
        CopyInto(src, out.Get(), dst, pump);
        // A write error held back by the file system can first show at close, so its result is
        // checked here rather than left to the destructor.
        if (out.Close() != 0) throw Error("Cannot write \"" + dst + "\": " + ErrnoText(errno));
    } catch (...) {
        ::unlink(dst.c_str());
        throw;
    }
}

void CopyFileAtomic(const std::string& src, const std::string& dst, const PumpFn& pump) {
    std::string part = UniqueSibling(dst);
    // O_EXCL refuses an existing file, so a file already under the temporary name is never written
    // into.
    Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.Get() < 0) throw Error("Cannot create \"" + part + "\": " + ErrnoText(errno));
    try {
        CopyInto(src, out.Get(), dst, pump);
        // fsync puts the data on disk before the rename lets `dst` name it.
        if (::fsync(out.Get()) != 0) throw Error("Cannot write \"" + dst + "\": " + ErrnoText(errno));
        if (out.Close() != 0) throw Error("Cannot write \"" + dst + "\": " + ErrnoText(errno));
        if (::rename(part.c_str(), dst.c_str()) != 0)
            throw Error("Cannot replace \"" + dst + "\": " + ErrnoText(errno));
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
}

void MoveFileReplacing(const std::string& src, const std::string& dst, const PumpFn& pump) {
    // A plain rename works within one file system; only on EXDEV is the file copied and the source
    // unlinked, a failed unlink being ignored.
    if (::rename(src.c_str(), dst.c_str()) == 0) return;
    if (errno != EXDEV) throw Error("Cannot move \"" + src + "\" to \"" + dst + "\": " + ErrnoText(errno));
    CopyFileAtomic(src, dst, pump);
    ::unlink(src.c_str());
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) throw Error("Cannot list the folder \"" + folder + "\": " + ErrnoText(errno));
    std::string base = WithTrailingSlash(folder);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        struct stat st {};
        // lstat does not follow links, so links, folders and the "." and ".." entries are left
        // out.
        if (::lstat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveFileIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return false;
}

unsigned long long FreeBytes(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) throw Error("Cannot read the free space of \"" + path + "\": " + ErrnoText(errno));
    // f_bavail counts blocks free to unprivileged users and f_frsize their size: 1,000 blocks of
    // 4,096 bytes give 4,096,000.
    return static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace marl
