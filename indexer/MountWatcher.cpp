/*
 * Opens the mount table and a wake pipe, then starts a thread that sleeps in poll() on both. When
 * the table is flagged, the thread reads it to its end and calls the callback. Any event on the
 * pipe ends the thread. The destructor writes one byte to the pipe, joins the thread and then
 * closes all three descriptors, so the thread never polls a closed descriptor.
 */
#include "indexer/MountWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

// Reading the table to its end re-arms the notification.
void Drain(int fd) {
    // The buffer size only sets how many reads a large table takes; the content is thrown away.
    char buffer[16384];
    ::lseek(fd, 0, SEEK_SET);
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
}

}  // namespace

MountWatcher::MountWatcher(std::function<void()> changed, std::string mountInfoPath) : m_changed(std::move(changed)) {
    m_mountFd = ::open(mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_mountFd < 0) throw Error("Cannot watch \"" + mountInfoPath + "\": " + ErrnoText(errno));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(m_mountFd);
        throw Error("Cannot make a pipe to stop the mount watcher: " + ErrnoText(err));
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    // Reads the table once before the thread exists, so the thread's first poll waits for a change
    // made after construction.
    Drain(m_mountFd);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        ::close(m_mountFd);
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        throw Error(std::string("Cannot start the mount watcher: ") + e.what());
    }
}

MountWatcher::~MountWatcher() {
    const char stop = 1;
    // Retries only on EINTR; one byte on the pipe is enough to make Run return.
    while (::write(m_wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    if (m_thread.joinable()) m_thread.join();
    ::close(m_mountFd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void MountWatcher::Run() {
    while (true) {
        pollfd fds[2] = {{m_mountFd, POLLPRI, 0}, {m_wakeRead, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is tested first, so a stop request wins over a change reported in the same
        // wake-up.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLPRI | POLLERR)) != 0) {
            Drain(m_mountFd);
            if (m_changed) m_changed();
        } else if ((fds[0].revents & POLLNVAL) != 0) {
            return;
        }
    }
}

}  // namespace marl
