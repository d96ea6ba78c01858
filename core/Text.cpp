/*
 * Byte-string and file helpers for the other modules: trimming, replacing, ASCII case folding,
 * strict integer parsing, splitting and joining lines, whole-file reading, atomic file
 * replacement, existence checks and escaping of control bytes for messages. FdGuard closes
 * descriptors on every exit, so the I/O paths can throw an Error at any step. Each failure message
 * names the path and adds ErrnoText. WriteFileAtomic first calls RemoveEndedTemporaries, which
 * uses ParseInt64 to read a writer's pid from each temporary's name.
 */
#include "core/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "core/Error.h"

namespace marl {

namespace {

// Counts every byte up to and including space as blank, so NUL and the other control bytes are
// trimmed too; the unsigned cast keeps bytes from 0x80 on out of the blank range where plain char
// is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// Closes a descriptor on every path out of a function.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor back and stores -1, so the destructor no longer closes it;
    // WriteFileAtomic uses this to close the descriptor itself and check close's result.
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than asked, and each pass drops the bytes already
// written. An interrupted call is retried; any other failure throws, naming the target path rather
// than the temporary's name.
void WriteAll(int fd, std::string_view data, const std::string& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot write \"" + path + "\": " + ErrnoText(errno));
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

// Works on a view, so no bytes are copied; a string made only of blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Matches never overlap, because after a hit the scan resumes past it: replacing "aa" in "aaa" by
// "b" gives "ba". An empty `from` returns the input unchanged.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (true) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::optional<std::int64_t> ParseInt64(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    // A lone sign has no digits.
    if (i == s.size()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN parses too.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Stops before value * 10 - digit would pass kMin. Division truncates toward zero, which
        // rounds these negative values up, so the test is exact. For "-9223372036854775808" the
        // last step has value -922337203685477580 and digit 8, the bound equals value, and the
        // result is exactly kMin.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // kMin has no positive counterpart, so "9223372036854775808" is rejected here.
        // "9223372036854775807" ends as -9223372036854775807 and negates cleanly.
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

// Example: "a\n\nb\n" gives "a", "" and "b". An empty input gives no lines, and "\n" gives one
// empty line.
std::vector<std::string> SplitLines(std::string_view content) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.emplace_back(content.substr(pos));
            break;
        }
        lines.emplace_back(content.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// Reads in 64 KiB chunks until read reports end of file, retrying interrupted reads. The guard
// closes the descriptor on both return and throw.
std::string ReadFileBytes(const std::string& path) {
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) throw Error("Cannot open \"" + path + "\": " + ErrnoText(errno));
    std::string out;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Cannot read \"" + path + "\": " + ErrnoText(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::vector<std::string> ReadFileLines(const std::string& path) { return SplitLines(ReadFileBytes(path)); }

namespace {

// Temporaries of WriteFileAtomic are named <path>.tmp-<pid>-XXXXXX. Those of a process that
// has ended (killed between creating and renaming) are removed before the next write.
void RemoveEndedTemporaries(const std::string& path) {
    // The folder keeps its trailing slash so that folder + name forms a path. With no slash, the
    // current folder is scanned and the names are unlinked as they are.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> ended;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        // The pid is the text between the prefix and the next dash; entries that lack a positive
        // pid followed by a dash are skipped.
        const auto pid = ParseInt64(rest.substr(0, rest.find('-')));
        if (!pid || *pid <= 0 || rest.find('-') == std::string_view::npos) continue;
        // Signal 0 only probes, and ESRCH means no such process exists. Any other outcome keeps
        // the file, including a process owned by another user; the running process's own
        // temporaries are kept because it is alive.
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) ended.emplace_back(name);
    }
    ::closedir(dir);
    // Names are gathered first and removed only after closedir, so the folder is not changed while
    // it is being listed.
    for (const std::string& name : ended) ::unlink((slash == std::string::npos ? name : folder + name).c_str());
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view content) {
    RemoveEndedTemporaries(path);
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    // mkstemp replaces the six X's in place and creates the file exclusively, so two writers of
    // one path get distinct names.
    FdGuard fd(::mkstemp(tmp.data()));
    if (fd.Get() < 0) throw Error("Cannot write \"" + path + "\": " + ErrnoText(errno));
    try {
        WriteAll(fd.Get(), content, path);
        // The data reaches the disk before rename can make it replace the old file.
        if (::fsync(fd.Get()) != 0) throw Error("Cannot write \"" + path + "\": " + ErrnoText(errno));
        // mkstemp creates the file 0600; give it the usual permissions of a user file.
        ::fchmod(fd.Get(), 0644);
        // Released before close so the guard cannot close it a second time and close's own error
        // can be reported.
        int raw = fd.Release();
        if (::close(raw) != 0) throw Error("Cannot write \"" + path + "\": " + ErrnoText(errno));
        if (::rename(tmp.c_str(), path.c_str()) != 0)
            throw Error("Cannot replace \"" + path + "\": " + ErrnoText(errno));
    } catch (...) {
        ::unlink(tmp.c_str());
        // Every failure removes the temporary and rethrows the same exception; the guard, declared
        // outside the try, still closes a descriptor that was not released.
        throw;
    }
}

// Every line, the last included, gets a line feed, so an empty list gives an empty string and
// SplitLines undoes the join for lines free of line feeds.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 1;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ErrnoText(int err) { return std::strerror(err); }

std::string EscapeControlChars(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Line feeds pass through, as does every byte from 0x20 up except 0x7F. Other bytes become
        // \x plus two hex digits, e.g. byte 0x07 becomes the four characters \x07.
        if (b == '\n' || (b >= 0x20 && b != 0x7F)) {
            out.push_back(c);
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        }
    }
    return out;
}

}  // namespace marl
