// Writes a synthetic database index for the search benchmark: <RealName>.prt and
// <RealName>.dbt in the given folder, shaped like a real home folder (nested project,
// photo, music and document folders; names made of words, numbers and common extensions),
// plus paths.txt with every entry's full path for building a locate database of the same
// paths. Deterministic for a given entry count.
//
// usage: marl_bench_gen_search FOLDER REALNAME [ENTRIES]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/IndexFiles.h"
#include "core/Text.h"

namespace {

// Name parts for files and folders; all are lowercase, which FolderName and FileName rely on when
// they capitalise the first letter by subtracting 32.
const char* kWords[] = {
    "report", "invoice", "draft", "final", "notes", "summary", "budget", "plan", "photo", "image",
    "scan", "letter", "contract", "backup", "data", "config", "main", "index", "test", "utils",
    "module", "helper", "client", "server", "readme", "license", "build", "release", "design", "meeting",
    "agenda", "minutes", "project", "program", "files", "music", "track", "album", "video", "clip",
    "holiday", "family", "garden", "house", "car", "tax", "bank", "statement", "receipt", "school",
    "course", "lecture", "thesis", "chapter", "paper", "review", "slides", "talk", "poster", "sketch",
    "model", "render", "texture", "sound", "sample", "loop", "mix", "master", "export", "import",
    "parser", "lexer", "widget", "window", "dialog", "view", "table", "list", "tree", "node",
    "cache", "session", "profile", "settings", "theme", "icon", "font", "style", "script", "tool",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// An extension with its relative frequency: the chance of each is its weight over the sum of all
// weights, and the empty text gives names without an extension.
struct Ext {
    const char* text;
    int weight;
};
const Ext kExts[] = {
    {".pdf", 20}, {".jpg", 90}, {".JPG", 15}, {".png", 60}, {".txt", 50}, {".c", 40}, {".h", 50},
    {".cpp", 45}, {".py", 40}, {".js", 50}, {".json", 30}, {".html", 20}, {".css", 15}, {".md", 20},
    {".mp3", 40}, {".flac", 10}, {".docx", 15}, {".xlsx", 10}, {".odt", 5}, {".zip", 10}, {".tar.gz", 5},
    {".o", 30}, {".so", 5}, {".svg", 20}, {".xml", 15}, {".log", 15}, {".ini", 5}, {".sh", 10},
    {".java", 15}, {".class", 15}, {".mp4", 8}, {".mkv", 3}, {".csv", 10}, {".gif", 5}, {"", 45},
};

// One folder of the synthetic tree; Children holds indices into the generator's folder vector and
// Files is how many file entries it will receive.
struct Folder {
    std::string Path;  // ends with "/"
    std::string Name;
    std::vector<std::size_t> Children;
    long Files = 0;
};

class Generator {
public:
    // The fixed seed makes the draws repeat from run to run; every call to m_rng shifts all later
    // names, so the order of draws in Build and Emit is part of the output.
    explicit Generator(long entries) : m_rng(20240601u), m_target(entries) {}

    void Build() {
        m_folders.push_back({"/home/alice/", "alice", {}, 0});
        const char* top[] = {"Documents", "Projects", "Photos", "Music", "Downloads", ".cache", "Program Files", "src"};
        for (const char* t : top) AddFolder(0, t);
        // One folder per ~15 entries, hung under random existing folders.
        long folders = m_target / 15;
        // The root and the eight top folders already count, so below 135 entries (target / 15
        // under 9) no further folder is added.
        while (static_cast<long>(m_folders.size()) < folders) {
            std::size_t parent = m_rng() % m_folders.size();
            AddFolder(parent, FolderName());
        }
        // Every folder but the root is written as an entry in its parent, so files make up the
        // rest of the target: 1,000,000 entries give 66,666 folders and 1,000,000 - 66,665 =
        // 933,335 files. Below 8 entries the count goes negative and no file is placed.
        long files = m_target - static_cast<long>(m_folders.size() - 1);
        for (long i = 0; i < files; ++i) m_folders[m_rng() % m_folders.size()].Files++;
    }

    void Write(const std::string& dir, const std::string& realName) {
        std::string prt, dbt = ";Databases - NOT EDIT - v.2020\n", paths;
        long number = 0;
        Emit(0, number, prt, dbt, paths);
        marl::WriteFileAtomic(dir + realName + ".prt", prt);
        marl::WriteFileAtomic(dir + realName + ".dbt", dbt);
        marl::WriteFileAtomic(dir + "paths.txt", paths);
        std::printf("%ld entries, %zu folders, %zu bytes of .dbt\n", m_written, m_folders.size(), dbt.size());
    }

private:
    void AddFolder(std::size_t parent, const std::string& name) {
        // The parent's path is read before push_back may reallocate the vector, and the parent is
        // indexed again afterwards instead of being held by reference.
        m_folders.push_back({m_folders[parent].Path + name + "/", name, {}, 0});
        m_folders[parent].Children.push_back(m_folders.size() - 1);
    }

    const char* Word() { return kWords[m_rng() % kWordCount]; }

    std::string FolderName() {
        std::string n = Word();
        if (m_rng() % 3 == 0) n += std::to_string(2010 + m_rng() % 15);
        if (m_rng() % 4 == 0) n[0] = static_cast<char>(n[0] - 32);
        return n;
    }

    std::string FileName() {
        static int totalWeight = [] {
            int w = 0;
            for (const Ext& e : kExts) w += e.weight;
            return w;
        }();
        std::string n = Word();
        const char* seps[] = {"_", "-", " ", ""};
        // A name is one to three words joined by a random separator, with a number below 1000
        // appended half the time.
        int parts = static_cast<int>(m_rng() % 3);
        for (int i = 0; i < parts; ++i) {
            n += seps[m_rng() % 4];
            n += Word();
        }
        if (m_rng() % 2 == 0) {
            n += '_';
            n += std::to_string(m_rng() % 1000);
        }
        if (m_rng() % 5 == 0) n[0] = static_cast<char>(n[0] - 32);
        // Picks a point below the weight sum and subtracts weights in table order until it falls
        // below 0: a pick of 0 to 19 gives .pdf, 20 to 109 gives .jpg.
        int pick = static_cast<int>(m_rng() % static_cast<unsigned>(totalWeight));
        for (const Ext& e : kExts) {
            pick -= e.weight;
            if (pick < 0) return n + e.text;
        }
        return n;
    }

    std::int64_t Size() {
        // Sizes follow a log-normal distribution whose logarithm has mean 9 and spread 2.5, so
        // most files are small and a few are very large.
        std::lognormal_distribution<double> d(9.0, 2.5);
        return static_cast<std::int64_t>(d(m_rng));
    }
    std::int64_t Time() { return 1420070400 + static_cast<std::int64_t>(m_rng() % 315360000u); }

    // Depth first, as the walker writes: a folder's files, then its folder entries, then the
    // folders below it. A folder gets a number only when it holds an entry.
    void Emit(std::size_t index, long& number, std::string& prt, std::string& dbt, std::string& paths) {
        Folder& f = m_folders[index];
        // A folder without files or subfolders gets no number and no .prt line, though its parent
        // still lists it as an entry; the root is always written.
        bool hasEntries = f.Files > 0 || !f.Children.empty();
        if (hasEntries || index == 0) {
            long mine = number++;
            marl::AppendFolderLine(prt, mine, f.Path);
            for (long i = 0; i < f.Files; ++i) {
                std::string name = FileName();
                marl::AppendFileLine(dbt, mine, name, 'a', Size(), Time());
                paths += f.Path + name + "\n";
                ++m_written;
            }
            for (std::size_t c : f.Children) {
                // Subfolder entries use type 'f' and a fixed size of 4096, and their paths.txt
                // line drops the trailing slash.
                marl::AppendFileLine(dbt, mine, m_folders[c].Name, 'f', 4096, Time());
                paths += m_folders[c].Path.substr(0, m_folders[c].Path.size() - 1) + "\n";
                ++m_written;
            }
        }
        for (std::size_t c : f.Children) Emit(c, number, prt, dbt, paths);
    }

    std::mt19937 m_rng;
    long m_target;
    long m_written = 0;
    std::vector<Folder> m_folders;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER REALNAME [ENTRIES]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/') dir += '/';
    // Without a third argument one million entries are generated; a count that does not parse
    // reads as 0.
    long entries = argc > 3 ? std::atol(argv[3]) : 1000000;
    try {
        Generator g(entries);
        g.Build();
        g.Write(dir, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
