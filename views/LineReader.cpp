/*
 * Reads a file line by line through one growable buffer and hands out string_views into it. The
 * range from m_begin to m_end is the unread part. Next looks there for a newline, and when none is
 * found it calls Fill. A returned view lasts only until the next call, because Fill moves and may
 * grow the buffer. A last line with no newline is still returned.
 */
#include "views/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
}

LineReader::LineReader(const std::string& path) : m_path(path), m_buffer(kBlockSize) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw Error("Cannot read " + path + ": " + ErrnoText(errno));
}

LineReader::~LineReader() {
    if (m_fd >= 0) ::close(m_fd);
}

// Moves the unread tail to the front and reads more behind it; the buffer doubles when a
// single line fills it. False when nothing more can be read.
bool LineReader::Fill() {
    if (m_eof) return false;
    if (m_begin > 0) {
        // memmove is used because the tail and the front of the buffer can overlap.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // After compaction the buffer is full only when one unread line fills it, so it doubles, for
    // example from 256 KiB to 512 KiB.
    if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
    while (true) {
        ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error("Cannot read " + m_path + ": " + ErrnoText(errno));
        if (got == 0) {
            m_eof = true;
            return false;
        }
        m_end += static_cast<std::size_t>(got);
        return true;
    }
}

bool LineReader::Next(std::string_view& line) {
    std::size_t scanned = m_begin;
    while (true) {
        const void* hit = std::memchr(m_buffer.data() + scanned, '\n', m_end - scanned);
        if (hit) {
            auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - m_buffer.data());
            line = std::string_view(m_buffer.data() + m_begin, at - m_begin);
            m_begin = at + 1;
            ++m_lineNumber;
            return true;
        }
        const std::size_t pending = m_end - m_begin;
        if (!Fill()) {
            if (m_begin == m_end) return false;
            line = std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
            m_begin = m_end;
            ++m_lineNumber;
            return true;
        }
        // The pending bytes were already searched and now sit at the front, so the scan resumes
        // just after them.
        scanned = m_begin + pending;
    }
}

}  // namespace marl
