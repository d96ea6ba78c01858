// The folder walker on real trees, driven through the indexing of one database.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "cli/CliTestSupport.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "indexer/IndexRun.h"
#include "indexer/IndexerTestSupport.h"

namespace marl {
namespace {

using testing::Entry;
using testing::LStatMTime;
using testing::LStatSize;
using testing::MakeDir;
using testing::MakeLink;
using testing::ReadIndex;
using testing::TempDir;
using testing::WriteFile;

constexpr std::int64_t kOffset = 7200;  // times in the index are local: UTC + this

LocaleFormats TestLocale() {
    LocaleFormats lf;
    lf.UtcOffsetSeconds = kOffset;
    return lf;
}

DatabaseEntry Row(const std::string& realName, const std::vector<std::string>& include,
                  const std::vector<std::string>& exclude = {}) {
    DatabaseEntry row;
    row.RealName = realName;
    row.NameDatabase = realName;
    for (const auto& f : include) row.Include += f + "[///]";
    for (const auto& f : exclude) row.Exclude += f + "[///]";
    row.Every = "1";
    row.TimeEvery = "2";
    row.StartDate = row.StartTime = "0";
    return row;
}

// Indexes one row with a fresh run state; `pump` sees each folder before it is read.
struct Indexer {
    explicit Indexer(std::string folder) : dbFolder(std::move(folder)) {}

    RunState state;
    IndexProgress progress;
    std::string dbFolder;
    std::function<void()> pump;

    RowOutcome Run(DatabaseEntry& row) {
        state.IndexingActive = true;
        IndexEnvironment env{dbFolder, state, progress, pump, TestLocale()};
        return IndexDatabase(row, env);
    }
};

Entry Expect(const std::string& folder, const std::string& name, char type, const std::string& onDisk = "") {
    std::string path = onDisk.empty() ? folder + name : onDisk;
    return {folder, name, type, LStatSize(path), LStatMTime(path) + kOffset};
}

TEST(FolderWalker, IndexesEveryKindOfEntryWithExclusions) {
    TempDir tmp;
    const std::string root = tmp / "tree/";
    MakeDir(root + "sub");
    MakeDir(root + "emptydir");
    MakeDir(root + "skip");
    MakeDir(root + "deep/skip");
    MakeDir(root + "Tmp");
    MakeDir(root + "tmp");
    MakeDir(root + "onlyexcl/ex");
    MakeDir(tmp / "db");
    WriteFile(root + "a.txt", "hello");
    testing::SetMTime(root + "a.txt", 1000000000);
    WriteFile(root + ".hidden", "");
    WriteFile(root + "sub/one", "1");
    WriteFile(root + "c\rr\nx", "odd name");
    ASSERT_EQ(::mkfifo((root + "fifo").c_str(), 0644), 0);
    MakeLink("a.txt", root + "linkfile");
    MakeLink("missing-target", root + "broken");
    testing::SetMTime(root + "broken", 1200000000);
    MakeLink("sub", root + "linkdir");
    MakeLink(".", root + "up");  // a loop back to the folder itself
    WriteFile(root + "skip/inner", "x");
    WriteFile(root + "deep/skip/kept", "x");
    WriteFile(root + "Tmp/x", "x");
    WriteFile(root + "tmp/y", "y");
    WriteFile(root + "onlyexcl/ex/z", "z");

    Indexer indexer(tmp / "db/");
    // Exclusions: without final "/", with it, and one that empties its parent.
    DatabaseEntry row = Row("walk", {root}, {root + "skip", root + "Tmp/", root + "onlyexcl/ex"});
    ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);
    auto index = ReadIndex(indexer.dbFolder, "walk");

    EXPECT_EQ(index.FolderSet(), (std::set<std::string>{root, root + "sub/", root + "deep/", root + "deep/skip/",
                                                        root + "tmp/", root + "onlyexcl/"}));
    EXPECT_EQ(index.Folders[0], root);
    std::multiset<Entry> expected = {
        Expect(root, "a.txt", 'a'),
        Expect(root, ".hidden", 'a'),
        Expect(root, "crx", 'a', root + "c\rr\nx"),
        Expect(root, "fifo", 'a'),
        Expect(root, "linkfile", 'A'),
        Expect(root, "broken", 'A'),
        Expect(root, "sub", 'f'),
        Expect(root, "emptydir", 'f'),
        Expect(root, "deep", 'f'),
        Expect(root, "tmp", 'f'),
        Expect(root, "onlyexcl", 'f'),
        Expect(root, "linkdir", 'F'),
        Expect(root, "up", 'F'),
        Expect(root + "sub/", "one", 'a'),
        Expect(root + "deep/", "skip", 'f'),
        Expect(root + "deep/skip/", "kept", 'a'),
        Expect(root + "tmp/", "y", 'a'),
    };
    EXPECT_EQ(index.EntrySet(), expected);
    EXPECT_EQ(LStatSize(root + "linkfile"), 5);  // the link's own size, not its target's
    EXPECT_EQ(row.TotalItems, std::to_string(expected.size()));
    EXPECT_EQ(indexer.progress.ItemCount, static_cast<std::int64_t>(expected.size()));

    // Depth first: every folder's subtree occupies the folder lines right after it.
    for (size_t i = 0; i < index.Folders.size(); ++i) {
        size_t j = i + 1;
        while (j < index.Folders.size() && index.Folders[j].rfind(index.Folders[i], 0) == 0) ++j;
        for (size_t k = j; k < index.Folders.size(); ++k)
            EXPECT_NE(index.Folders[k].rfind(index.Folders[i], 0), 0u) << index.Folders[k] << " strays from its parent";
    }
}

TEST(FolderWalker, TwoIncludedFoldersNumberOnAndAnEmptyOneKeepsItsLine) {
    TempDir tmp;
    MakeDir(tmp / "A/inner");
    MakeDir(tmp / "B");
    MakeDir(tmp / "db");
    WriteFile(tmp / "A/file", "a");
    WriteFile(tmp / "A/inner/file", "b");

    Indexer indexer(tmp / "db/");
    DatabaseEntry row = Row("two", {tmp / "A", tmp / "B/"});
    ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);
    auto index = ReadIndex(indexer.dbFolder, "two");

    EXPECT_EQ(index.Folders, (std::vector<std::string>{tmp / "A/", tmp / "A/inner/", tmp / "B/"}));
    EXPECT_EQ(index.EntrySet(), (std::multiset<Entry>{Expect(tmp / "A/", "file", 'a'), Expect(tmp / "A/", "inner", 'f'),
                                                      Expect(tmp / "A/inner/", "file", 'a')}));

    // An empty included folder alone: its folder line, a header and nothing else.
    DatabaseEntry empty = Row("empty", {tmp / "B"});
    ASSERT_EQ(indexer.Run(empty), RowOutcome::Indexed);
    auto emptyIndex = ReadIndex(indexer.dbFolder, "empty");
    EXPECT_EQ(emptyIndex.Folders, std::vector<std::string>{tmp / "B/"});
    EXPECT_TRUE(emptyIndex.Entries.empty());
    EXPECT_EQ(empty.TotalItems, "0");
}

TEST(FolderWalker, StopWritesNothingAfterTheFolderInProgress) {
    TempDir tmp;
    const std::string root = tmp / "tree/";
    MakeDir(tmp / "db");
    for (int i = 0; i < 10; ++i) {
        std::string d = root + "d" + std::to_string(i) + "/";
        MakeDir(d + "deeper");
        WriteFile(d + "x", "1");
        WriteFile(d + "deeper/y", "2");
    }
    WriteFile(root + "top", "t");

    int calls = 0;
    Indexer indexer(tmp / "db/");
    // Pump 1 is the root, 2 its first subfolder d, 3 that one's "deeper": the stop comes there.
    indexer.pump = [&] {
        if (++calls == 3) indexer.state.IndexingActive = false;
    };
    DatabaseEntry row = Row("stop", {root});
    ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);
    auto index = ReadIndex(indexer.dbFolder, "stop");

    ASSERT_EQ(index.Folders.size(), 2u);
    EXPECT_EQ(index.Folders[0], root);
    // The root's block (its file and ten folders) and the first subfolder's two entries.
    EXPECT_EQ(index.Entries.size(), 13u);
    EXPECT_EQ(std::count(index.EntryFolderNumbers.begin(), index.EntryFolderNumbers.end(), 1), 2);
    EXPECT_EQ(row.TotalItems, "13");
    EXPECT_EQ(row.TypeStatus, "08");
    // Each remaining subfolder still gets its turn at the pump, but nothing more is read.
    EXPECT_EQ(calls, 3 + 9);
}

TEST(FolderWalker, UnreadableFolderIsIndexedAsEmpty) {
    TempDir tmp;
    const std::string root = tmp / "tree/";
    MakeDir(root + "locked/inside");
    WriteFile(root + "locked/secret", "s");
    WriteFile(root + "open", "o");
    MakeDir(tmp / "db");
    ASSERT_EQ(::chmod((root + "locked").c_str(), 0), 0);
    DatabaseEntry row = Row("locked", {root});
    Indexer indexer(tmp / "db/");

    if (::geteuid() != 0) {
        ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);
    } else {
        // Permission bits do not stop root: index as an unprivileged user in a child.
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod((tmp / "db").c_str(), 0777), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            try {
                ok = ok && indexer.Run(row) == RowOutcome::Indexed;
            } catch (...) {
                ok = false;
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "indexing as an unprivileged user failed";
    }
    auto index = ReadIndex(indexer.dbFolder, "locked");
    EXPECT_EQ(index.Folders, std::vector<std::string>{root});
    EXPECT_EQ(index.EntrySet(), (std::multiset<Entry>{Expect(root, "open", 'a'), Expect(root, "locked", 'f')}));
}

TEST(FolderWalker, FolderRemovedWhileWalkingKeepsItsEntryInTheParent) {
    TempDir tmp;
    const std::string root = tmp / "tree/";
    MakeDir(root + "gone/below");
    WriteFile(root + "gone/file", "f");
    MakeDir(tmp / "db");
    Indexer indexer(tmp / "db/");
    int calls = 0;
    indexer.pump = [&] {
        if (++calls == 2) std::filesystem::remove_all(root + "gone");  // just before it is read
    };
    DatabaseEntry row = Row("gone", {root});
    struct stat st {};
    ASSERT_EQ(::lstat((root + "gone").c_str(), &st), 0);
    Entry goneEntry{root, "gone", 'f', st.st_size, st.st_mtim.tv_sec + kOffset};
    ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);

    auto index = ReadIndex(indexer.dbFolder, "gone");
    EXPECT_EQ(index.Folders, std::vector<std::string>{root});
    EXPECT_EQ(index.EntrySet(), std::multiset<Entry>{goneEntry});
}

// Builds, below the folder open as `fd`, a chain of `levels` folders named `name` with one
// file in each. Paths below PATH_MAX's reach can only be made relative to a descriptor.
void MakeChainAt(int fd, const std::string& name, int levels) {
    int dir = ::dup(fd);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(dir, name.c_str(), 0755), 0) << "level " << i;
        int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(sub, 0);
        ::close(dir);
        dir = sub;
        int file = ::openat(dir, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    ::close(dir);
}

// Removes everything below the folder open as `fd`; std::filesystem stops at PATH_MAX.
void RemoveBelowAt(int fd) {
    const int listFd = ::dup(fd);
    DIR* d = ::fdopendir(listFd);
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") entries.emplace_back(name, e->d_type == DT_DIR);
    }
    ::closedir(d);
    for (const auto& [name, isDir] : entries) {
        if (isDir) {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0) {
                RemoveBelowAt(sub);
                ::close(sub);
            }
        }
        ::unlinkat(fd, name.c_str(), isDir ? AT_REMOVEDIR : 0);
    }
}

TEST(FolderWalker, DepthHasNoLimitAndFindAgrees) {
    TempDir tmp;
    const std::string root = tmp / "tree/";
    MakeDir(root + "a/b/c");
    MakeDir(tmp / "db");
    // Two chains of 90 folders below a/b/c, 100-byte names: paths reach about 18,000 bytes, and
    // the walk must come back up through folders it closed on the way down.
    const std::string name(100, 'n');
    const int c = ::open((root + "a/b/c").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(c, 0);
    MakeChainAt(c, name, 90);
    MakeChainAt(c, name + "2", 90);
    WriteFile(root + "a/b/c/after", "x");

    DatabaseEntry row = Row("deep", {root});
    Indexer indexer(tmp / "db/");
    ASSERT_EQ(indexer.Run(row), RowOutcome::Indexed);
    const auto index = ReadIndex(tmp / "db/", "deep");

    // find(1) walks the same tree; its "%h/" is each entry's folder.
    const std::string scratch = tmp / "scratch/";
    MakeDir(scratch);
    testing::ProcessResult r = testing::RunProcess({"find", root, "-mindepth", "1", "-printf", "%h/\\0%f\\0"}, scratch);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::multiset<std::string> found;
    for (size_t pos = 0; pos < r.Out.size();) {
        const size_t folderEnd = r.Out.find('\0', pos);
        const size_t nameEnd = r.Out.find('\0', folderEnd + 1);
        found.insert(r.Out.substr(pos, folderEnd - pos) + r.Out.substr(folderEnd + 1, nameEnd - folderEnd - 1));
        pos = nameEnd + 1;
    }
    std::multiset<std::string> indexed;
    for (const Entry& e : index.Entries) indexed.insert(e.Folder + e.Name);
    EXPECT_EQ(index.Entries.size(), 2u * 90 * 2 + 4);  // per level a folder and a file; a, b, c, after
    EXPECT_EQ(indexed, found);
    size_t longest = 0;
    for (const std::string& folder : index.Folders) longest = std::max(longest, folder.size());
    EXPECT_GT(longest, 9000u);
    RemoveBelowAt(c);
    ::close(c);
}

}  // namespace
}  // namespace marl
