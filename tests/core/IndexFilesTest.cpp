/*
 * Checks the text formats of the index files and how an index pair is recovered after a kill. A
 * file line joins a number, name, type, size and time with "[///]", and a folder line joins a
 * number and a path. The writers drop CR and LF from names and paths, and the readers split the
 * fields back and refuse malformed lines. BuildTreeLines turns folder lines into a tab-indented
 * outline, and BuildTreeFile writes that outline from a folder file. IndexPairTest lays out on
 * disk the files a run may leave, then checks what OpenIndexPair hands a reader and that recovery
 * leaves only the plain db.prt and db.dbt.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/Text.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// Each case is checked both ways: AppendFileLine must produce Line, and SplitFileLine on Line must
// give back ReadName. ReadName differs from Name once CR and LF are dropped: "bad\rname\n.txt"
// becomes "badname.txt", and "\r\n" becomes empty.
TEST(IndexFilesTest, FileLineWrittenAndSplitBack) {
    const struct {
        std::string Name;
        char Type;
        std::int64_t Size, Time;
        const char* Line;      // as written, with its line feed
        const char* ReadName;  // the name the reader gets back
    } cases[] = {
        {"notes.txt", 'a', 120, 1680000000, "3[///]notes.txt[///]a[///]120[///]1680000000\n", "notes.txt"},
        {"old", 'f', 4096, -86400, "0[///]old[///]f[///]4096[///]-86400\n", "old"},
        {"bad\rname\n.txt", 'A', 7, 0, "12[///]badname.txt[///]A[///]7[///]0\n", "badname.txt"},
        {"\r\n", 'a', 0, 1, "1[///][///]a[///]0[///]1\n", ""},
        // A name holding separators keeps them: the reader takes the last three fields from the end.
        {"x[///]a[///]1[///]2", 'a', 5, 6, "2[///]x[///]a[///]1[///]2[///]a[///]5[///]6\n", "x[///]a[///]1[///]2"},
        {"[///]", 'F', 9, 10, "4[///][///][///]F[///]9[///]10\n", "[///]"},
    };
    for (const auto& c : cases) {
        // Starting from text that is already there checks that AppendFileLine appends to the
        // buffer instead of replacing it.
        std::string out = "prefix\n";
        // The number argument is read from Line itself, from its start up to the first '['. For
        // "12[///]badname.txt..." that gives 12, so the table holds each number only once.
        AppendFileLine(out, std::stoll(std::string(c.Line, std::string_view(c.Line).find('['))), c.Name, c.Type, c.Size,
                       c.Time);
        EXPECT_EQ(out, std::string("prefix\n") + c.Line) << "name=" << c.Name;

        std::string_view line(c.Line);
        // SplitFileLine takes a line without its line feed, so the last character of Line is cut
        // off first.
        line.remove_suffix(1);
        FileLineView view;
        ASSERT_TRUE(SplitFileLine(line, view)) << c.Line;
        EXPECT_EQ(view.Name, c.ReadName);
        // The view holds every field as text, so the numbers are compared as strings: Size 4096
        // must read back as "4096" and Time -86400 as "-86400".
        EXPECT_EQ(view.Type, std::string(1, c.Type));
        EXPECT_EQ(view.Size, std::to_string(c.Size));
        EXPECT_EQ(view.Time, std::to_string(c.Time));
    }
}

TEST(IndexFilesTest, FolderLineWrittenAndSplitBack) {
    std::string out;
    AppendFolderLine(out, 0, "/home/u/");
    // CR and LF are dropped from the path, but the separator inside it is written as it is.
    AppendFolderLine(out, 17, "/home/u/a\rb\n[///]c/");
    EXPECT_EQ(out, "0[///]/home/u/\n17[///]/home/u/ab[///]c/\n");

    FolderLineView view;
    // Only the first separator divides the line, so everything after it, separator included, is
    // the path. The folder number comes back as an integer, unlike the text fields of
    // FileLineView.
    ASSERT_TRUE(SplitFolderLine("17[///]/home/u/ab[///]c/", view));
    EXPECT_EQ(view.FolderNumber, 17);
    EXPECT_EQ(view.Path, "/home/u/ab[///]c/");
}

TEST(IndexFilesTest, MalformedLinesAreRejected) {
    // A folder line is refused when it has no separator, when its number is missing, is not digits
    // or is followed by a blank, or when the separator is shortened to "[//]".
    const char* badFolderLines[] = {"", "/home/u/", "x[///]/a/", "[///]/a/", "1 [///]/a/", "1[//]/a/"};
    for (const char* l : badFolderLines) {
        FolderLineView view;
        EXPECT_FALSE(SplitFolderLine(l, view)) << "line='" << l << "'";
    }
    // A file line needs five fields with a numeric first one. Four or two fields, a letter or an
    // empty number, and a line with no separator at all are all refused.
    const char* badFileLines[] = {
        "",
        "0[///]name[///]a[///]1",  // time missing
        "0[///]name",
        "z[///]name[///]a[///]1[///]2",
        "[///]name[///]a[///]1[///]2",
        ";Databases - NOT EDIT - v.2020",
    };
    for (const char* l : badFileLines) {
        FileLineView view;
        EXPECT_FALSE(SplitFileLine(l, view)) << "line='" << l << "'";
    }
}

// One outline case: Prt holds folder lines as in a folder file, without line feeds, and Tree holds
// the lines BuildTreeLines must return.
struct TreeCase {
    const char* Title;
    std::vector<std::string> Prt;
    std::vector<std::string> Tree;
};

// A folder below the current root is shown as its last path component, after one tab per level
// below the root. So "/srv/data/b/c/" under "/srv/data/" gives "\t\tc", even though "b" has no
// line of its own. A path not below the current root, even a parent of it, is written whole and
// becomes the new root.
TEST(IndexFilesTest, TreeOutline) {
    const TreeCase cases[] = {
        {"nested folders",
         {"0[///]/home/u/", "1[///]/home/u/docs/", "2[///]/home/u/docs/old/", "3[///]/home/u/pics/"},
         {"/home/u/", "\tdocs", "\t\told", "\tpics"}},
        {"second unrelated root starts a new top-level line",
         {"0[///]/home/u/", "1[///]/home/u/a/", "2[///]/srv/data/", "3[///]/srv/data/b/c/"},
         {"/home/u/", "\ta", "/srv/data/", "\t\tc"}},
        {"blank after the indentation is dropped, other blanks stay",
         {"0[///]/home/my u/", "1[///]/home/my u/ lead/", "2[///]/home/my u/ lead/x y/"},
         {"/home/my u/", "\tlead", "\t\tx y"}},
        {"a path inside the root becomes the new root",
         {"0[///]/home/u/docs/", "1[///]/home/u/", "2[///]/home/u/z/"},
         {"/home/u/docs/", "/home/u/", "\tz"}},
        {"single root", {"0[///]/"}, {"/"}},
        {"no lines", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildTreeLines(c.Prt), c.Tree) << c.Title;
}

// Gives each test a fresh folder made by mkdtemp under /tmp, and removes it with everything inside
// afterwards.
class IndexFilesDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/marl-indexfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    // Writes db<suffix> in the test folder, so Put(".prt", ...) makes db.prt.
    void Put(const std::string& suffix, const std::string& content) {
        WriteFileAtomic(m_dir.string() + "/db" + suffix, content);
    }

    fs::path m_dir;
};

TEST_F(IndexFilesDirTest, TreeFileFromFolderFile) {
    WriteFileAtomic(Path("db.prt"), "0[///]/home/u/\n1[///]/home/u/docs/\n2[///]/home/u/docs/ old/\n");
    ASSERT_TRUE(BuildTreeFile(Path("db.prt"), Path("tree.txt")));
    // The outline file has a line feed after each line, and the leading blank of " old" is dropped
    // as in the outline cases.
    EXPECT_EQ(ReadFileBytes(Path("tree.txt")), "/home/u/\n\tdocs\n\t\told\n");
}

// For each of these short folder files, BuildTreeFile returns false and leaves the earlier
// tree.txt as it was. A folder file that does not exist raises Error instead.
TEST_F(IndexFilesDirTest, TinyFolderFileWritesNoTree) {
    WriteFileAtomic(Path("tree.txt"), "previous\n");
    for (const char* content : {"", "0\n", "ab"}) {
        WriteFileAtomic(Path("db.prt"), content);
        EXPECT_FALSE(BuildTreeFile(Path("db.prt"), Path("tree.txt"))) << "content='" << content << "'";
        EXPECT_EQ(ReadFileBytes(Path("tree.txt")), "previous\n");
    }
    EXPECT_THROW(BuildTreeFile(Path("missing.prt"), Path("tree.txt")), Error);
}

// The states an index run leaves after a kill at any moment (see core/IndexFiles.h), as files
// on disk: the reader opens the pair that belongs together, and recovery makes it the plain pair.
class IndexPairTest : public IndexFilesDirTest {
public:
    using IndexFilesDirTest::Put;
    std::string Db(const std::string& suffix) const { return m_dir.string() + "/db" + suffix; }
    // Uses lstat, so a link is examined itself and not its target. On failure the EXPECT reports
    // the suffix and the zeroed struct is returned.
    struct stat Status(const std::string& suffix) const {
        struct stat st {};
        EXPECT_EQ(::lstat(Db(suffix).c_str(), &st), 0) << suffix;
        return st;
    }
    // WaitingFolderFileName derives the waiting folder file's name from the stem and the entry
    // file's status. Cutting the first two characters drops "db", so Put can prepend it again. The
    // cases below show that a changed inode or size gives a name the entry file no longer matches.
    std::string Waiting(const std::string& entrySuffix) const {
        return WaitingFolderFileName("db", Status(entrySuffix)).substr(2);  // without the stem
    }

protected:
    // Reads the descriptor to its end and then closes it, so it takes over the descriptor it is
    // given.
    static std::string ReadFd(int fd) {
        std::string out;
        char buf[256];
        ssize_t n = 0;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        ::close(fd);
        return out;
    }
    // The pair a reader gets, as "folder file|entry file".
    std::string ReadPair() {
        // The Release calls hand each descriptor to ReadFd, which closes it. The folder file is
        // read before the entry file.
        IndexPair pair = OpenIndexPair(m_dir.string() + "/", "db");
        const std::string folder = ReadFd(pair.ReleaseFolderFd());
        return folder + "|" + ReadFd(pair.ReleaseEntryFd());
    }
    // The set sorts the names and each is followed by a blank, so the two plain files give "db.dbt
    // db.prt ".
    std::string FilesLeft() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
        std::string out;
        for (const auto& n : names) out += n + " ";
        return out;
    }
};

// Each Make lays out one state. Read is what OpenIndexPair must hand a reader in that state, and
// Recovered is what db.prt and db.dbt must hold after RecoverIndexPair.
TEST_F(IndexPairTest, AfterAKillAtAnyStepTheReaderSeesTheOldOrTheNewPair) {
    const struct {
        const char* Title;
        std::function<void(IndexPairTest&)> Make;
        const char* Read;       // the pair a reader gets
        const char* Recovered;  // the plain pair after recovery
    } cases[] = {
        {"complete pair",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D0");
         },
         "P0|D0", "P0|D0"},
        {"killed while writing",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D0");
             // Both new files still carry .tmp, so the reader keeps the old pair and recovery
             // removes them.
             t.Put(".prt.tmp", "P1");
             t.Put(".dbt.tmp", "D1");
         },
         "P0|D0", "P0|D0"},
        {"killed after the folder file was set waiting",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D0");
             t.Put(".dbt.tmp", "D1");
             // The waiting name comes from the status of db.dbt.tmp, which is not yet the entry
             // file. db.dbt does not match it, so the old pair still counts.
             t.Put(t.Waiting(".dbt.tmp"), "P1");
         },
         "P0|D0", "P0|D0"},
        {"killed after the entry file became current",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D1");
             // Here the waiting name matches the current db.dbt, so the reader pairs the waiting
             // folder file with it and recovery turns it into db.prt.
             t.Put(t.Waiting(".dbt"), "P1");
         },
         "P1|D1", "P1|D1"},
        {"first index killed after the entry file became current",
         [](IndexPairTest& t) {
             // No db.prt exists at all, and the waiting folder file alone completes the pair.
             t.Put(".dbt", "D1");
             t.Put(t.Waiting(".dbt"), "P1");
         }, "P1|D1", "P1|D1"},
        {"a waiting file of an entry file that is gone",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D0");
             struct stat other = t.Status(".dbt");
             // Shifting the inode by one gives a waiting name that matches no entry file, so it is
             // ignored and recovery removes it.
             other.st_ino += 1;
             t.Put(WaitingFolderFileName("db", other).substr(2), "P9");
         },
         "P0|D0", "P0|D0"},
        {"a waiting file of an entry file with the same inode but another content",
         [](IndexPairTest& t) {
             t.Put(".prt", "P0");
             t.Put(".dbt", "D0");
             struct stat other = t.Status(".dbt");
             // The inode is the same but the size is one larger, and the name still does not
             // match: a change of size alone is enough to set the file aside.
             other.st_size += 1;
             t.Put(WaitingFolderFileName("db", other).substr(2), "P9");
         },
         "P0|D0", "P0|D0"},
    };
    for (const auto& c : cases) {
        // The folder is emptied and made again, so each case starts from its own files only.
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        c.Make(*this);
        EXPECT_EQ(ReadPair(), c.Read) << c.Title;
        RecoverIndexPair(m_dir.string() + "/", "db");
        EXPECT_EQ(ReadFileBytes(Db(".prt")) + "|" + ReadFileBytes(Db(".dbt")), c.Recovered) << c.Title;
        // In every case, only the two plain files are left.
        EXPECT_EQ(FilesLeft(), "db.dbt db.prt ") << c.Title;
    }
}

// With a new folder file, an old entry file and a complete db.dbt.tmp, OpenIndexPair throws an
// Error asking to index again instead of handing out the mixed pair.
TEST_F(IndexPairTest, APairThatCannotBeTrustedAsksToIndexAgain) {
    // An older version renamed the new folder file first and was killed before the entry file
    // followed: the folder file is new, the entry file old.
    Put(".prt", "P1");
    Put(".dbt", "D0");
    Put(".dbt.tmp", "D1");
    try {
        ReadPair();
        ADD_FAILURE() << "a mixed pair was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("index this database again"), std::string::npos) << e.what();
    }
    RecoverIndexPair(m_dir.string() + "/", "db");  // its entry file was complete: it follows
    EXPECT_EQ(ReadPair(), "P1|D1");
    EXPECT_EQ(FilesLeft(), "db.dbt db.prt ");

    // With either plain file gone, the reader throws Error, whichever of the two is missing.
    fs::remove(Db(".prt"));
    EXPECT_THROW(ReadPair(), Error);
    Put(".prt", "P1");
    fs::remove(Db(".dbt"));
    EXPECT_THROW(ReadPair(), Error);
}

// RecoverIndexFolder goes through every stem in the folder, here a, b and c, but only while no run
// marker is held.
TEST_F(IndexPairTest, StartUpTidiesEveryDatabaseUnlessARunIsWriting) {
    const std::string folder = m_dir.string() + "/";
    // Two databases left by runs killed at different steps, and one complete database.
    WriteFileAtomic(folder + "a.prt", "PA0");
    WriteFileAtomic(folder + "a.dbt", "DA1");
    struct stat entry {};
    ASSERT_EQ(::lstat((folder + "a.dbt").c_str(), &entry), 0);
    // The waiting name is derived from a.dbt as it is now, so database a is in the state after its
    // entry file became current.
    WriteFileAtomic(folder + WaitingFolderFileName("a", entry), "PA1");
    WriteFileAtomic(folder + "b.prt", "PB0");
    WriteFileAtomic(folder + "b.dbt", "DB0");
    WriteFileAtomic(folder + "b.prt.tmp", "PB1");
    WriteFileAtomic(folder + "b.dbt.tmp", "DB1");
    WriteFileAtomic(folder + "c.prt", "PC");
    WriteFileAtomic(folder + "c.dbt", "DC");
    const std::string before = FilesLeft();

    // A run holds the folder (here this very process): its files are its own business.
    ASSERT_TRUE(CreateRunMarker(folder).Taken);
    // While the marker is held, recovery changes nothing, so the file list must match the one
    // taken before.
    RecoverIndexFolder(folder);
    ReleaseRunMarker(folder);
    EXPECT_EQ(FilesLeft(), before);

    // Without the marker, a completes to its new pair, b falls back to its old pair and its
    // temporaries go, and c stays as it was.
    RecoverIndexFolder(folder);
    EXPECT_EQ(FilesLeft(), "a.dbt a.prt b.dbt b.prt c.dbt c.prt ");
    EXPECT_EQ(ReadFileBytes(folder + "a.prt") + ReadFileBytes(folder + "a.dbt"), "PA1DA1");
    EXPECT_EQ(ReadFileBytes(folder + "b.prt") + ReadFileBytes(folder + "b.dbt"), "PB0DB0");
}

}  // namespace
}  // namespace marl
