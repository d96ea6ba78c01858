#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/ProgramFolders.h"

namespace marl {

InstanceLock::InstanceLock(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) CreateFolderPath(path.substr(0, slash + 1));
    // No O_TRUNC: opening an existing lock file leaves it exactly as it is.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_acquired = true;
        return;
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only a lock held by another process refuses; a file system without locks cannot tell.
    m_acquired = rc == 0 || errno != EWOULDBLOCK;
    if (!m_acquired) {
        ::close(m_fd);
        m_fd = -1;
    }
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
}

namespace {

// 64-bit FNV-1a: the same name for the same path in every build and process.
std::uint64_t PathHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// A Unix socket address holds at most 107 bytes of path.
constexpr std::size_t kMaxSocketPath = 100;

}  // namespace

std::string InstanceServerName(const std::string& lockFile, unsigned uid, const std::string& runtimeDir) {
    std::string path = lockFile;
    // Two ways of naming the same program folder (a link to it) reach the same window.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(lockFile.c_str(), nullptr), &std::free);
    if (real) path = real.get();
    static const char kHex[] = "0123456789abcdef";
    std::string hex(16, '0');
    std::uint64_t hash = PathHash(path);
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    const std::string name = "marlfind-" + std::to_string(uid) + "-" + hex;
    const std::string folder = runtimeDir.empty() ? std::string() : WithTrailingSlash(runtimeDir);
    if (!folder.empty() && folder.size() + name.size() <= kMaxSocketPath) return folder + name;
    return "/tmp/" + name;
}

}  // namespace marl
