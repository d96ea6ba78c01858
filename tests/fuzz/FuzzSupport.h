#pragma once
// Shared pieces of the libFuzzer targets: a scratch folder per process, file helpers, a check
// that stops the run with a message, and the "sections" layout that lets one input carry
// several files in a form a person can read and edit:
//
//   == label one
//   content of the first section
//   == label two
//   content of the second section
//
// A line starting with "== " opens a section named by the rest of that line; the content is
// every byte up to the line feed that ends the section (so a section can hold no final line
// feed only when it is the last one). Bytes before the first marker form a section labelled "".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marl::fuzz {

// Stops the run (and lets libFuzzer save the input) when a property of the engine does not hold.
#define MARL_FUZZ_CHECK(cond, what)                                                              \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            std::fprintf(stderr, "\n%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #cond, \
                         std::string(what).c_str());                                             \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

inline std::string_view AsView(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A printable form of bytes for failure messages: control and non-ASCII bytes as \xNN.
inline std::string Shown(std::string_view s) {
    std::string out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out;
}

// A folder of this process, created on first use and removed at exit (a crash leaves it, so
// scripts/fuzz puts it below MARL_FUZZ_SCRATCH, a folder it removes at its end). Otherwise it
// lives on a memory file system when there is one: the targets write files for every input, and
// the engines flush what they write. The name is never freed, so that the exit handler can still
// read it.
inline const std::string& ScratchFolder() {
    static const std::string& folder = *new std::string([] {
        auto usable = [](const std::string& dir) {
            struct stat st {};
            return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK) == 0;
        };
        const char* given = std::getenv("MARL_FUZZ_SCRATCH");
        const char* tmp = std::getenv("TMPDIR");
        std::string base = given != nullptr && *given != '\0' ? given : "/dev/shm";
        if (!usable(base)) base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        std::string tmpl = base + "/marl-fuzz-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return tmpl + "/";
    }());
    return folder;
}

// Replaces `path` with exactly `content` (plain writes: the scratch folder is the targets' own).
inline void PutFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    MARL_FUZZ_CHECK(fd >= 0, "cannot create " + path);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        MARL_FUZZ_CHECK(n > 0, "cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The bytes of `path`; empty when it cannot be read.
inline std::string GetFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// Removes everything inside `folder` and makes sure it exists, empty.
inline void FreshFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    MARL_FUZZ_CHECK(!ec, "cannot create " + folder);
}

struct Section {
    std::string_view Label;
    std::string_view Content;
};

inline std::vector<Section> SplitSections(std::string_view input) {
    constexpr std::string_view kMarker = "== ";
    std::vector<Section> out;
    Section current;
    std::size_t contentBegin = 0;
    std::size_t lineBegin = 0;
    auto close = [&](std::size_t end) {
        // The line feed before the marker belongs to the marker, not to the content.
        std::size_t stop = end;
        if (stop > contentBegin && input[stop - 1] == '\n') --stop;
        current.Content = input.substr(contentBegin, stop > contentBegin ? stop - contentBegin : 0);
        if (!current.Label.empty() || !current.Content.empty()) out.push_back(current);
    };
    while (lineBegin <= input.size()) {
        const std::size_t nl = input.find('\n', lineBegin);
        const std::size_t lineEnd = nl == std::string_view::npos ? input.size() : nl;
        if (input.substr(lineBegin, kMarker.size()) == kMarker) {
            close(lineBegin);
            current.Label = input.substr(lineBegin + kMarker.size(), lineEnd - lineBegin - kMarker.size());
            contentBegin = nl == std::string_view::npos ? input.size() : nl + 1;
        }
        if (nl == std::string_view::npos) break;
        lineBegin = nl + 1;
    }
    close(input.size());
    return out;
}

// The content of the first section with `label`; `fallback` when there is none.
inline std::string_view SectionContent(const std::vector<Section>& sections, std::string_view label,
                                       std::string_view fallback = {}) {
    for (const Section& s : sections) {
        if (s.Label == label) return s.Content;
    }
    return fallback;
}

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
inline bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        std::uint32_t min;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1Fu, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0Fu, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07u, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace marl::fuzz
