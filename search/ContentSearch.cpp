#include "search/ContentSearch.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "search/Query.h"
#include "search/Wildcard.h"

namespace marl {

namespace {

constexpr std::size_t kHeadSize = 1024;

class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() {
        if (m_fd >= 0) ::close(m_fd);  // closing also releases the flock
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

void FoldInPlace(char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<char>(FoldAscii(static_cast<unsigned char>(p[i])));
}

std::string Folded(std::string s) {
    FoldInPlace(s.data(), s.size());
    return s;
}

// Reads up to n bytes at the current offset; returns the count, or nullopt on an error.
std::optional<std::size_t> ReadSome(int fd, char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Converts UTF-8 text into `encoding`; nullopt when iconv cannot (unknown encoding, a character
// the target lacks, or invalid UTF-8 in the word).
std::optional<std::string> ConvertFromUtf8(iconv_t cd, std::string_view text) {
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// One word of the query with the byte strings that count as finding it.
struct Word {
    std::vector<std::string> Needles;  // as typed, then converted (when different)
    bool Found = false;
};

struct Plan {
    std::vector<Word> Words;
    std::vector<std::vector<std::size_t>> Groups;  // word indexes per OR group
    std::size_t Longest = 0;
};

Plan MakePlan(const std::vector<std::string>& terms, bool caseSensitive, bool wholeWords, const char* encoding) {
    Plan plan;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (std::strcmp(encoding, kEncodingUtf8) != 0) cd = ::iconv_open(encoding, kEncodingUtf8);
    std::vector<std::size_t> group;
    for (const std::string& term : terms) {
        if (term == kGroupEnd) {
            plan.Groups.push_back(std::move(group));
            group.clear();
            continue;
        }
        Word word;
        if (!term.empty()) {
            std::string prepared = caseSensitive ? term : Folded(term);
            if (wholeWords) prepared = " " + prepared + " ";
            std::optional<std::string> converted;
            if (cd != reinterpret_cast<iconv_t>(-1)) converted = ConvertFromUtf8(cd, prepared);
            word.Needles.push_back(prepared);
            if (converted && !converted->empty() && *converted != prepared) {
                word.Needles.push_back(caseSensitive ? std::move(*converted) : Folded(std::move(*converted)));
            }
        }
        for (const std::string& n : word.Needles) plan.Longest = std::max(plan.Longest, n.size());
        group.push_back(plan.Words.size());
        plan.Words.push_back(std::move(word));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    return plan;
}

bool AnyGroupComplete(const Plan& plan) {
    for (const auto& group : plan.Groups) {
        if (group.empty()) continue;
        if (std::all_of(group.begin(), group.end(), [&](std::size_t w) { return plan.Words[w].Found; })) return true;
    }
    return false;
}

void MarkFound(Plan& plan, std::string_view text) {
    for (Word& word : plan.Words) {
        if (word.Found) continue;
        for (const std::string& needle : word.Needles) {
            if (::memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr) {
                word.Found = true;
                break;
            }
        }
    }
}

// Scans the whole file from its start in blocks, keeping the last (longest needle - 1) bytes of
// one block in front of the next so a word across a block boundary is still seen.
bool ScanFile(int fd, std::size_t block, Plan& plan, bool caseSensitive) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    const std::size_t overlap = plan.Longest > 0 ? plan.Longest - 1 : 0;
    std::string buf(overlap + block, '\0');
    std::size_t kept = 0;
    while (true) {
        std::optional<std::size_t> got = ReadSome(fd, buf.data() + kept, block);
        if (!got) return false;
        if (*got == 0) return false;
        if (!caseSensitive) FoldInPlace(buf.data() + kept, *got);
        std::size_t filled = kept + *got;
        MarkFound(plan, std::string_view(buf.data(), filled));
        if (AnyGroupComplete(plan)) return true;
        kept = std::min(overlap, filled);
        std::memmove(buf.data(), buf.data() + filled - kept, kept);
    }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

const char* GuessEncoding(std::string_view head, bool truncated) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const std::size_t n = head.size();
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return kEncodingUtf16Le;
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return kEncodingUtf16Be;
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                      : (c >= 0xF0 && c <= 0xF4)   ? 4
                                                                   : 0;
        if (len == 0) return kEncodingLatin1;
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n) return truncated ? kEncodingUtf8 : kEncodingLatin1;
            if (!IsContinuation(p[i + k])) return kEncodingLatin1;
        }
        // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
        if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0) || (c == 0xF0 && p[i + 1] < 0x90) ||
            (c == 0xF4 && p[i + 1] >= 0x90)) {
            return kEncodingLatin1;
        }
        i += len;
    }
    return kEncodingUtf8;
}

bool ContentMatches(const std::string& path, const std::vector<std::string>& contentTerms, bool caseSensitive,
                    bool wholeWords) {
    if (contentTerms.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Non-blocking open: a path swapped for a pipe meanwhile must not hang the search.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    FdCloser closer(fd);
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;

    char head[kHeadSize];
    std::optional<std::size_t> headSize = ReadSome(fd, head, kHeadSize);
    if (!headSize) return false;
    bool truncated = *headSize == kHeadSize && st.st_size > static_cast<off_t>(kHeadSize);
    const char* encoding = GuessEncoding(std::string_view(head, *headSize), truncated);

    Plan plan = MakePlan(contentTerms, caseSensitive, wholeWords, encoding);
    // Small files get a small buffer; a file that grew meanwhile is still read to its end.
    auto fileSize = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    std::size_t block = std::clamp<std::size_t>(fileSize + 1, 4096, kContentBlockSize);
    return ScanFile(fd, block, plan, caseSensitive);
}

}  // namespace marl
