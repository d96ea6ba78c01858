/*
 * Reads a database's two index files for a search. FolderFile opens its file when it is built, and
 * on the first Count or FolderPath call reads the whole file into one string, records each line as
 * an offset and length, and later builds per-line shared copies and upper-case forms on demand.
 * EntryFileReader streams the entry file through a buffer that can grow, skips the header line and
 * hands out runs of whole lines with their file offsets. The caller then cuts each run into lines
 * with ForEachLine and each line into fields with SplitEntryName, which finds the five-byte
 * separator with the helpers here.
 */
#include "search/EntryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/Error.h"
#include "core/Text.h"
#include "search/UnicodeCase.h"

namespace marl {

namespace {

constexpr std::string_view kSep = "[///]";
constexpr std::size_t kNone = std::string_view::npos;

// Forward search: memchr scans only the starts where a whole separator still fits (size - from - 5
// + 1 bytes), and a '[' that does not begin the separator moves the search one byte past it.
// Example: in "a[b[///]" from 0, the '[' at 1 fails, the one at 3 matches and 3 is returned.
std::size_t FindSep(std::string_view s, std::size_t from) {
    while (from + kSep.size() <= s.size()) {
        const void* hit = std::memchr(s.data() + from, '[', s.size() - from - kSep.size() + 1);
        if (hit == nullptr) return kNone;
        auto pos = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        if (std::memcmp(s.data() + pos, kSep.data(), kSep.size()) == 0) return pos;
        from = pos + 1;
    }
    return kNone;
}

// The last separator that ends at or before `end` and starts at or after `floor`.
std::size_t FindSepBackward(std::string_view s, std::size_t end, std::size_t floor) {
    // Tries every end position from `end` downward, so a separator that would reach below `floor`
    // is never found. SplitEntryName passes the name's start as floor, so the first separator is
    // never taken again as a trailing one.
    while (end >= floor + kSep.size()) {
        std::size_t pos = end - kSep.size();
        if (s[pos] == '[' && std::memcmp(s.data() + pos, kSep.data(), kSep.size()) == 0) return pos;
        --end;
    }
    return kNone;
}

}  // namespace

FolderFile::FolderFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw Error("Cannot open \"" + path + "\": " + ErrnoText(errno));
}

FolderFile::FolderFile(int fd, std::string path) : m_path(std::move(path)), m_fd(fd) {}

FolderFile::~FolderFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// m_fd is still -1 from its default initializer here, so the assignment below closes nothing of
// this object.
FolderFile::FolderFile(FolderFile&& other) noexcept { *this = std::move(other); }

FolderFile& FolderFile::operator=(FolderFile&& other) noexcept {
    if (this != &other) {
        // Releases this object's own descriptor before taking the other's. std::exchange leaves -1
        // in `other`, so its destructor closes nothing.
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_loaded = other.m_loaded;
        m_content = std::move(other.m_content);
        m_lines = std::move(other.m_lines);
        m_shared = std::move(other.m_shared);
        m_upper = std::move(other.m_upper);
    }
    return *this;
}

void FolderFile::Load() {
    // Only the first call reads; later calls return at once, so every accessor can call it.
    if (m_loaded) return;
    struct stat st {};
    // The size from fstat only reserves memory. Reading stops at end of file, not at this size,
    // and a failed fstat just skips the reservation.
    if (::fstat(m_fd, &st) == 0 && st.st_size > 0) m_content.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    std::size_t lineStart = 0;  // where the line not yet ended begins
    while (true) {
        ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0) {
            // A read interrupted by a signal is retried instead of reported.
            if (errno == EINTR) continue;
            throw Error("Cannot read \"" + m_path + "\": " + ErrnoText(errno));
        }
        if (n == 0) break;
        const std::size_t chunkStart = m_content.size();
        m_content.append(chunk, static_cast<std::size_t>(n));
        // lineStart moves to just past the last line feed of this chunk, so m_content.size() -
        // lineStart is the length of the line still open.
        if (const void* nl = ::memrchr(chunk, '\n', static_cast<std::size_t>(n)))
            lineStart = chunkStart + static_cast<std::size_t>(static_cast<const char*>(nl) - chunk) + 1;
        // Checked after every 64 KiB chunk, so a file without line feeds is rejected after about
        // kMaxLineBytes have been read, not after all of it. The reported number is one more than
        // the line feeds before the open line.
        if (m_content.size() - lineStart > kMaxLineBytes) {
            const auto lineNumber = std::count(m_content.data(), m_content.data() + lineStart, '\n') + 1;
            throw Error("Malformed line " + std::to_string(lineNumber) + " in \"" + m_path + "\": it is longer than " +
                        std::to_string(kMaxLineBytes) + " bytes. Please index this database again.");
        }
    }
    std::string_view all(m_content);
    std::size_t pos = 0;
    // Each span excludes the line feed and any carriage return before it. A final line without a
    // line feed still gets a span. A file ending in a line feed gets no empty last line, because
    // pos then equals the size. An empty file gives no lines.
    while (pos < all.size()) {
        std::size_t nl = all.find('\n', pos);
        if (nl == kNone) nl = all.size();
        m_lines.push_back({pos, StripCarriageReturn(all.substr(pos, nl - pos)).size()});
        pos = nl + 1;
    }
    // The caches get one empty slot per line and are filled only by Shared and Upper. They are
    // sized only here, so those two need Count or FolderPath to have run first.
    m_shared.resize(m_lines.size());
    m_upper.resize(m_lines.size());
    m_loaded = true;
}

std::size_t FolderFile::Count() {
    Load();
    return m_lines.size();
}

std::string_view FolderFile::FolderPath(std::size_t index) {
    Load();
    // `index` is not checked against m_lines; it must be below Count().
    std::string_view line = std::string_view(m_content).substr(m_lines[index].Begin, m_lines[index].Length);
    std::size_t sep = FindSep(line, 0);
    if (sep == kNone) {
        throw Error("Malformed line " + std::to_string(index + 1) + " in \"" + m_path +
                    "\": the folder line has no separator. Please index this database again.");
    }
    // Everything after the first separator, so a path that contains "[///]" stays whole.
    return line.substr(sep + kSep.size());
}

const std::shared_ptr<const std::string>& FolderFile::Shared(std::size_t index) {
    // Built from the folder path once; later calls return the same pointer, so result rows of one
    // folder share one string.
    if (!m_shared[index]) m_shared[index] = std::make_shared<const std::string>(FolderPath(index));
    return m_shared[index];
}

const std::string& FolderFile::Upper(std::size_t index) {
    // Computed once per line and owned here; the returned reference lives as long as this object.
    if (!m_upper[index]) m_upper[index] = std::make_unique<std::string>(UnicodeUpper(FolderPath(index)));
    return *m_upper[index];
}

EntryFileReader::EntryFileReader(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw Error("Cannot open \"" + path + "\": " + ErrnoText(errno));
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The buffer starts at one block and grows only in Fill.
    m_buffer.resize(kBlockSize);
}

EntryFileReader::EntryFileReader(int fd, std::string path) : m_path(std::move(path)), m_fd(fd) {
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_buffer.resize(kBlockSize);
}

EntryFileReader::~EntryFileReader() {
    if (m_fd >= 0) ::close(m_fd);
}

// Moves the unfinished line to the front and reads more; false at the end of the file.
bool EntryFileReader::Fill() {
    // pending is the unfinished tail not yet handed out. Moving it to the front and adding m_begin
    // to m_offset keeps m_offset the file offset of m_buffer[0].
    std::size_t pending = m_end - m_begin;
    if (m_begin > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_begin, pending);
    m_offset += m_begin;
    m_begin = 0;
    m_end = pending;
    // Doubling when less than half a block is free keeps each read at least half a block long.
    // Example: 600 KiB pending in a 1 MiB buffer leaves 424 KiB, so the buffer grows to 2 MiB.
    if (m_buffer.size() - m_end < kBlockSize / 2) m_buffer.resize(m_buffer.size() * 2);  // a very long line
    while (true) {
        // One read per call. A short read is fine, since NextBlock calls again while no whole line
        // is buffered. Returns false only when read gives 0 bytes.
        ssize_t n = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot read \"" + m_path + "\": " + ErrnoText(errno));
        }
        m_end += static_cast<std::size_t>(n);
        return n > 0;
    }
}

bool EntryFileReader::NextBlock(std::string_view& block, std::uint64_t& fileOffset) {
    // Loops until it can hand something out. First it drops the header through its line feed, then
    // it returns everything up to the last buffered line feed, or, at end of file, the final bytes
    // that lack one. Example: with "a\nbc" buffered the block is "a\n"; the next call finds only
    // "bc", reads more, and returns it with whatever follows.
    while (true) {
        const char* base = m_buffer.data();
        std::string_view rest(base + m_begin, m_end - m_begin);
        if (!m_headerSkipped) {
            std::size_t nl = rest.find('\n');
            if (nl != std::string_view::npos) {
                m_begin += nl + 1;
                m_headerSkipped = true;
                continue;
            }
        } else {
            std::size_t lastNl = rest.rfind('\n');
            if (lastNl != std::string_view::npos || (m_eof && !rest.empty())) {
                std::size_t len = lastNl != std::string_view::npos ? lastNl + 1 : rest.size();
                block = rest.substr(0, len);
                fileOffset = m_offset + m_begin;
                m_begin += len;
                return true;
            }
        }
        // Reached only when no whole line is buffered. m_eof is set by a Fill that read nothing,
        // and the loop runs once more so the last unterminated line is still returned.
        if (m_eof) return false;
        // rest is then a single unfinished line, so its size is that line's length so far.
        if (rest.size() > kMaxLineBytes) {
            throw Error("Malformed line " + std::to_string(LineNumberAt(m_offset + m_begin)) + " in \"" + m_path +
                        "\": it is longer than " + std::to_string(kMaxLineBytes) +
                        " bytes. Please index this database again.");
        }
        if (!Fill()) m_eof = true;
    }
}

std::int64_t EntryFileReader::LineNumberAt(std::uint64_t fileOffset) const {
    std::int64_t line = 1;
    // pread leaves the descriptor's offset alone, so this can run between NextBlock calls without
    // disturbing the stream.
    std::string chunk(1 << 16, '\0');
    std::uint64_t pos = 0;
    while (pos < fileOffset) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), fileOffset - pos));
        ssize_t n = ::pread(m_fd, chunk.data(), want, static_cast<off_t>(pos));
        // A read error or a file shorter than fileOffset ends the count early, and the number so
        // far is returned.
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) line += chunk[static_cast<std::size_t>(i)] == '\n' ? 1 : 0;
        pos += static_cast<std::uint64_t>(n);
    }
    return line;
}

bool SplitEntryName(std::string_view line, EntryLine& entry) {
    // Example: "12[///]a[///]b[///]F[///]100[///]t" gives folder number "12" and, searching back
    // from the end, time "t", size "100", type 'F' and the name "a[///]b".
    std::size_t first = FindSep(line, 0);
    if (first == kNone) return false;
    const std::size_t nameStart = first + kSep.size();
    entry.FolderNumber = line.substr(0, first);
    std::size_t timeSep = FindSepBackward(line, line.size(), nameStart);
    std::size_t sizeSep = timeSep == kNone ? kNone : FindSepBackward(line, timeSep, nameStart);
    std::size_t typeSep = sizeSep == kNone ? kNone : FindSepBackward(line, sizeSep, nameStart);
    if (typeSep != kNone) {
        entry.Complete = true;
        entry.Name = line.substr(nameStart, typeSep - nameStart);
        std::string_view type = line.substr(typeSep + kSep.size(), sizeSep - typeSep - kSep.size());
        entry.Type = type.empty() ? '\0' : type.front();
        // An empty type field still fills Name, Size and Time but marks the line incomplete.
        if (type.empty()) entry.Complete = false;
        entry.Size = line.substr(sizeSep + kSep.size(), timeSep - sizeSep - kSep.size());
        entry.Time = line.substr(timeSep + kSep.size());
    } else {
        // Fewer than three separators follow the first. With no second separator the name is empty
        // and the line is rejected. Type, Size and Time keep whatever they held before.
        entry.Complete = false;
        std::size_t second = FindSep(line, nameStart);
        entry.Name = second == kNone ? std::string_view() : line.substr(nameStart, second - nameStart);
    }
    return !entry.Name.empty();
}

}  // namespace marl
