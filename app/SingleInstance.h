#pragma once
// One running program per program folder (portable) or per user (installed). The first start
// holds an exclusive advisory lock (flock) on a lock file for its whole life; the kernel drops
// the lock when the process ends, also after a crash, so a stale lock file never blocks a new
// start. A second start only opens that file and tries the lock: it writes nothing.

#include <string>

namespace marl {

inline constexpr const char* kInstanceLockFileName = "marlfind.lock";  // the name ProgramFolders gives

class InstanceLock {
public:
    // Tries to become the running instance that holds `lockFile` (ProgramFolders::LockFile). A
    // missing folder of the lock file is created first (a user's cache folder on a first start).
    explicit InstanceLock(const std::string& lockFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process of the same program folder holds the lock. When the lock
    // file cannot be opened at all (a read-only folder), nothing can be told and this is true.
    bool Acquired() const { return m_acquired; }

private:
    int m_fd = -1;
    bool m_acquired = false;
};

// The local socket through which a second start asks the running window to come to the front.
// One per lock file (its path with links resolved) and user, so a portable copy and an installed
// program, or two users, never reach each other. It lies in `runtimeDir` (the user's private
// runtime folder) when one is given and the path fits a socket address, else in /tmp/.
std::string InstanceServerName(const std::string& lockFile, unsigned uid, const std::string& runtimeDir);

}  // namespace marl
