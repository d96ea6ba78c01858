#pragma once
// Watches the mount table of this process and calls back when it changes. The kernel marks
// /proc/self/mountinfo with POLLPRI (and POLLERR) whenever a file system is mounted or
// unmounted, so a thread sleeps in poll() until then; a pipe wakes it to stop. No timer.

#include <functional>
#include <string>
#include <thread>

namespace marl {

class MountWatcher {
public:
    // Starts watching `mountInfoPath`; `changed` runs on the watcher's own thread, once per
    // change seen (a burst of changes may come as one call). Throws marl::Error when the file
    // cannot be opened or the thread cannot be made.
    explicit MountWatcher(std::function<void()> changed, std::string mountInfoPath = "/proc/self/mountinfo");
    // Stops the thread and waits for it (a running callback finishes first).
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

private:
    void Run();

    std::function<void()> m_changed;
    int m_mountFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

}  // namespace marl
