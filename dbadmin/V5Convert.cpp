#include "dbadmin/V5Convert.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

constexpr size_t kBlock = 1 << 20;  // bytes read per step
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Buffered output to a new file; Finish() reports a failed flush or close.
class OutFile {
public:
    explicit OutFile(const std::string& path) : m_path(path), m_file(std::fopen(path.c_str(), "wbe")) {
        if (m_file == nullptr) throw Error("Cannot create \"" + path + "\": " + ErrnoText(errno));
    }
    ~OutFile() {
        if (m_file != nullptr) std::fclose(m_file);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void Write(std::string_view s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), m_file) != s.size())
            throw Error("Cannot write \"" + m_path + "\": " + ErrnoText(errno));
    }
    void Finish() {
        int rc = std::fclose(m_file);
        m_file = nullptr;
        if (rc != 0) throw Error("Cannot write \"" + m_path + "\": " + ErrnoText(errno));
    }

private:
    std::string m_path;
    std::FILE* m_file;
};

// Line-by-line input; lines come without their line feed.
class InLines {
public:
    explicit InLines(const std::string& path) : m_path(path), m_file(std::fopen(path.c_str(), "rbe")) {
        if (m_file == nullptr) throw Error("Cannot open \"" + path + "\": " + ErrnoText(errno));
    }
    ~InLines() {
        std::free(m_buf);
        std::fclose(m_file);
    }
    InLines(const InLines&) = delete;
    InLines& operator=(const InLines&) = delete;
    bool Next(std::string_view& line) {
        errno = 0;
        ssize_t n = ::getline(&m_buf, &m_cap, m_file);
        if (n < 0) {
            if (std::ferror(m_file)) throw Error("Cannot read \"" + m_path + "\": " + ErrnoText(errno));
            return false;
        }
        line = std::string_view(m_buf, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        return true;
    }

private:
    std::string m_path;
    std::FILE* m_file;
    char* m_buf = nullptr;
    size_t m_cap = 0;
};

// Runs `write` into `tmpPath`, then renames it over `path`; removes `tmpPath` on failure.
template <typename WriteFn>
void RewriteThrough(const std::string& path, const std::string& tmpPath, WriteFn write) {
    try {
        OutFile out(tmpPath);
        write(out);
        out.Finish();
        if (::rename(tmpPath.c_str(), path.c_str()) != 0)
            throw Error("Cannot replace \"" + path + "\": " + ErrnoText(errno));
    } catch (...) {
        ::unlink(tmpPath.c_str());
        throw;
    }
}

// Turns UTF-16LE blocks into UTF-8 text with every line break made a line feed.
class Utf16Decoder {
public:
    Utf16Decoder() : m_cd(iconv_open("UTF-8", "UTF-16LE")) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) throw Error("Cannot convert UTF-16 text: " + ErrnoText(errno));
    }
    ~Utf16Decoder() { iconv_close(m_cd); }
    Utf16Decoder(const Utf16Decoder&) = delete;
    Utf16Decoder& operator=(const Utf16Decoder&) = delete;

    // Converts `in` (with any bytes carried from the last call) and appends to `out`.
    void Feed(std::string_view in, std::string& out, bool last) {
        m_pending.append(in);
        std::string utf8;
        utf8.resize(m_pending.size() * 2 + 16);  // UTF-8 needs at most 3 bytes per 2-byte unit
        char* src = m_pending.data();
        size_t srcLeft = m_pending.size();
        char* dst = utf8.data();
        size_t dstLeft = utf8.size();
        while (srcLeft >= 2) {
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
            // A code unit or surrogate pair cut by the block end waits for the next block; at the
            // end of the file, a lone odd byte is dropped below.
            if (errno == EINVAL && (!last || srcLeft < 2)) break;
            if (errno != EILSEQ && errno != EINVAL)
                throw Error("Cannot convert UTF-16 text: " + ErrnoText(errno));
            // An unpaired surrogate: replace the one code unit and go on.
            std::memcpy(dst, kReplacement.data(), kReplacement.size());
            dst += kReplacement.size();
            dstLeft -= kReplacement.size();
            src += 2;
            srcLeft -= 2;
        }
        utf8.resize(utf8.size() - dstLeft);
        m_pending.erase(0, m_pending.size() - srcLeft);
        if (last) m_pending.clear();  // a final odd byte is ignored
        AppendNormalised(utf8, out);
    }

    bool EndsWithBreak() const { return m_endsWithBreak; }

private:
    void AppendNormalised(std::string_view text, std::string& out) {
        if (m_atStart && !text.empty()) {
            if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
            m_atStart = false;
        }
        for (char c : text) {
            if (c == '\r') {
                out += '\n';
                m_afterCr = true;
                continue;
            }
            if (!(c == '\n' && m_afterCr)) out += c;
            m_afterCr = false;
        }
        if (!out.empty()) m_endsWithBreak = out.back() == '\n';
    }

    iconv_t m_cd;
    std::string m_pending;
    bool m_atStart = true;
    bool m_afterCr = false;
    bool m_endsWithBreak = true;  // also true for an empty text, which needs no final line feed
};

}  // namespace

void ConvertUtf16FileToUtf8(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot open \"" + path + "\": " + ErrnoText(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    RewriteThrough(path, path + ".utf8-tmp", [&](OutFile& out) {
        Utf16Decoder decoder;
        auto buf = std::make_unique<char[]>(kBlock);
        std::string text;
        while (true) {
            ssize_t n = ::read(fd, buf.get(), kBlock);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Error("Cannot read \"" + path + "\": " + ErrnoText(errno));
            }
            text.clear();
            decoder.Feed(std::string_view(buf.get(), static_cast<size_t>(n)), text, n == 0);
            out.Write(text);
            if (n == 0) break;
        }
        if (!decoder.EndsWithBreak()) out.Write("\n");
    });
}

void ConvertV5FolderFile(const std::string& path, const std::string& tmpPath) {
    InLines in(path);
    RewriteThrough(path, tmpPath, [&](OutFile& out) {
        std::string_view line;
        std::string buf;
        for (std::int64_t k = 0; in.Next(line); ++k) {
            buf = std::to_string(k);
            buf += kFieldSeparator;
            if (line.size() > 8) buf += line.substr(8);
            buf += '\n';
            out.Write(buf);
        }
    });
}

void ConvertV5EntryFile(const std::string& path, const std::string& tmpPath) {
    InLines in(path);
    RewriteThrough(path, tmpPath, [&](OutFile& out) {
        out.Write(std::string(kFileHeader) + "\n");
        std::string_view line;
        std::string buf;
        if (!in.Next(line)) return;  // the first line of a v5 entry file is its header
        for (std::int64_t lineNo = 2; in.Next(line); ++lineNo) {
            auto folder = ParseInt64(TrimView(line.substr(0, 7)));
            if (!folder)
                throw Error("The entry file \"" + path + "\" line " + std::to_string(lineNo) + ": \"" +
                            std::string(line.substr(0, 7)) + "\" is not a folder number");
            buf = std::to_string(*folder);
            buf += kFieldSeparator;
            buf += ReplaceAll(line.size() > 8 ? line.substr(8) : std::string_view(), "/", kFieldSeparator);
            buf += '\n';
            out.Write(buf);
        }
    });
}

}  // namespace marl
