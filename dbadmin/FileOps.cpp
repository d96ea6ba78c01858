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

constexpr size_t kCopyBlock = 1 << 20;  // bytes per read/write of a copy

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
        if (n == 0) break;
        WriteAll(out, buf.get(), static_cast<size_t>(n), dst);
        if (pump) pump();
    }
}

std::string UniqueSibling(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

void EmptyTmpFolder(const std::string& folder) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!DirectoryExists(root)) return;
    // Depth-first over real folders only: a link inside is removed as a link, never walked.
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string dir = pending.back();
        pending.pop_back();
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) continue;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string path = dir + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(path);
            } else {
                ::unlink(path.c_str());
            }
        }
        ::closedir(d);
    }
    ::rmdir(root.c_str());
}

void EnsureFolder(const std::string& folder) {
    if (DirectoryExists(folder)) return;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        throw Error("Cannot create the folder \"" + folder + "\": " + ErrnoText(errno));
}

void CopyFileReplacing(const std::string& src, const std::string& dst, const PumpFn& pump) {
    // O_NOFOLLOW: the target folder is ours; a link planted there must not redirect the copy.
    Fd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (out.Get() < 0) throw Error("Cannot create \"" + dst + "\": " + ErrnoText(errno));
    try {
        CopyInto(src, out.Get(), dst, pump);
        if (out.Close() != 0) throw Error("Cannot write \"" + dst + "\": " + ErrnoText(errno));
    } catch (...) {
        ::unlink(dst.c_str());
        throw;
    }
}

void CopyFileAtomic(const std::string& src, const std::string& dst, const PumpFn& pump) {
    std::string part = UniqueSibling(dst);
    Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.Get() < 0) throw Error("Cannot create \"" + part + "\": " + ErrnoText(errno));
    try {
        CopyInto(src, out.Get(), dst, pump);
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
    return static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace marl
