// Makes a synthetic folder tree for the index benchmark: a fixed number of entries (files,
// folders, about 1% symbolic links: to files, to folders and broken), a realistic spread of
// depths and name lengths, sparse files of varied sizes and varied modification times. The
// same seed always gives the same tree.
//
//   marl_bench_maketree DIR ENTRIES [SEED]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // Uniform in [lo, hi].
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t m_state;
};

const char* const kExtensions[] = {".txt", ".jpg", ".png", ".pdf", ".cpp", ".h", ".mp3", ".flac", ".doc",
                                   ".xlsx", ".zip", ".tar.gz", ".json", ".md", ".html", ".py", ".ini", ""};
constexpr const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ";

class TreeMaker {
public:
    TreeMaker(std::int64_t entries, std::uint64_t seed) : m_left(entries), m_random(seed) {}

    void Fill(const std::string& dir, int depth) {
        std::vector<std::string> files;
        std::int64_t fileCount = std::min<std::int64_t>(m_left, m_random.Between(0, depth < 2 ? 8 : 30));
        for (std::int64_t i = 0; i < fileCount; ++i) files.push_back(MakeFile(dir, files));
        if (m_left <= 0 || depth >= 14) return;
        // Wide near the top, narrower below; deep chains now and then.
        std::int64_t subCount = depth < 2 ? m_random.Between(6, 14) : m_random.Between(0, 5);
        for (std::int64_t i = 0; i < subCount && m_left > 0; ++i) {
            std::string sub = dir;
            sub.append("/").append(Name(4, 24, false));
            if (::mkdir(sub.c_str(), 0755) != 0) continue;  // a name drawn twice
            --m_left;
            SetTime(sub);
            Fill(sub, depth + 1);
        }
        if (depth == 0) {
            // Whatever is left goes into further top-level folders.
            while (m_left > 0) {
                std::string sub = dir;
                sub.append("/").append(Name(4, 24, false));
                if (::mkdir(sub.c_str(), 0755) != 0) continue;
                --m_left;
                Fill(sub, 1);
            }
        }
    }

private:
    std::string Name(std::int64_t minLength, std::int64_t maxLength, bool extension) {
        std::string name;
        if (m_random.Between(0, 40) == 0) name.push_back('.');  // hidden now and then
        std::int64_t length = m_random.Between(minLength, maxLength);
        for (std::int64_t i = 0; i < length; ++i)
            name.push_back(kLetters[m_random.Between(0, static_cast<std::int64_t>(sizeof kLetters) - 2)]);
        if (extension) name += kExtensions[m_random.Between(0, std::size(kExtensions) - 1)];
        return name;
    }

    void SetTime(const std::string& path) {
        // Between 2005 and 2024.
        time_t t = static_cast<time_t>(m_random.Between(1104537600, 1735689599));
        timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    std::string MakeFile(const std::string& dir, const std::vector<std::string>& siblings) {
        std::string name = Name(3, 40, true);
        std::string path = dir;
        path.append("/").append(name);
        --m_left;
        std::int64_t kind = m_random.Between(0, 299);
        if (kind < 3 && !siblings.empty()) {
            ::symlink(siblings.back().c_str(), path.c_str());  // link to a file
        } else if (kind == 3) {
            ::symlink("..", path.c_str());  // link to a folder
        } else if (kind == 4) {
            ::symlink("does-not-exist", path.c_str());  // broken link
        } else {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                // Log-spread sizes from a few bytes to tens of megabytes; sparse, so cheap.
                std::int64_t size = static_cast<std::int64_t>(1) << m_random.Between(0, 25);
                if (::ftruncate(fd, m_random.Between(0, size)) != 0) std::perror(path.c_str());
                ::close(fd);
            }
        }
        SetTime(path);
        return name;
    }

    std::int64_t m_left;
    Random m_random;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: marl_bench_maketree DIR ENTRIES [SEED]\n");
        return 2;
    }
    std::string root = argv[1];
    std::int64_t entries = std::atoll(argv[2]);
    std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (entries < 1 || ::mkdir(root.c_str(), 0755) != 0) {
        std::fprintf(stderr, "marl_bench_maketree: cannot make %s with %s entries\n", argv[1], argv[2]);
        return 2;
    }
    TreeMaker(entries, seed).Fill(root, 0);
    return 0;
}
