// Files the program must never touch: what a link in the scratch folder leads to, and the
// files of the databases folder as the target of an export.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "cli/CliTestSupport.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "dbadmin/ExportArchive.h"
#include "dbadmin/FileOps.h"

namespace marl::test {
namespace {

// Adds a victim folder beside the program folder, under the test root, holding two files at two
// depths. Any write or delete that follows a link out of the scratch folder would change them.
class FileSafetyTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // m_victim ends in a slash, so file names below are appended to it directly.
        m_victim = m_root + "victim/";
        fs::create_directories(m_victim + "inner");
        WriteFileAtomic(m_victim + "precious.txt", "keep me");
        WriteFileAtomic(m_victim + "inner/deeper.txt", "keep me too");
    }
    // The victim folder's files, which must survive everything below.
    void ExpectVictimWhole() const {
        EXPECT_EQ(ReadFileBytes(m_victim + "precious.txt"), "keep me");
        EXPECT_EQ(ReadFileBytes(m_victim + "inner/deeper.txt"), "keep me too");
    }
    // Uses lstat rather than stat, so a link to a folder reports as a link and counts as no real
    // folder.
    static bool IsRealFolder(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    std::string m_victim;
};

TEST_F(FileSafetyTest, EmptyingTheScratchFolderNeverFollowsALink) {
    // Drops m_tmp's trailing slash: a path ending in a slash resolves through a link, but creating
    // the link and lstat need the link's own name.
    const std::string tmp = m_tmp.substr(0, m_tmp.size() - 1);
    const std::string victim = m_victim;
    // Each case builds what sits at tmp, then states what EmptyTmpFolder must report and whether a
    // real folder is left there.
    const struct {
        const char* Title;
        std::function<void()> Make;
        TmpFolderFound Found;
        bool FolderAfter;  // a real tmp folder is left (else it is gone)
    } cases[] = {
        {"tmp is a link to a folder",
         [&] { fs::create_directory_symlink(victim, tmp); }, TmpFolderFound::LinkOrFile,
         true},
        {"tmp is a link to a file",
         [&] { fs::create_symlink(victim + "precious.txt", tmp); },
         TmpFolderFound::LinkOrFile, true},
        {"tmp is a file", [&] { WriteFileAtomic(tmp, "x"); }, TmpFolderFound::LinkOrFile, true},
        {"links inside tmp, at every depth",
         [&] {
             // d and d/e are real folders, so the three links sit one, two and three levels deep.
             fs::create_directories(tmp + "/d/e");
             WriteFileAtomic(tmp + "/f", "scratch");
             fs::create_directory_symlink(victim, tmp + "/sub");
             fs::create_directory_symlink(victim + "inner", tmp + "/d/l");
             fs::create_symlink(victim + "precious.txt", tmp + "/d/e/file-link");
         },
         TmpFolderFound::Folder, true},  // the empty subfolders d and d/e stay, and tmp with them
        {"plain scratch files",
         [&] {
             fs::create_directory(tmp);
             WriteFileAtomic(tmp + "/f", "x");
         },
         TmpFolderFound::Folder, false},
        {"no tmp at all", [] {}, TmpFolderFound::Nothing, false},
    };
    // remove_all on a link removes the link, not its target, so each case starts from nothing at
    // tmp without touching the victim.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        fs::remove_all(tmp);
        c.Make();
        // In the link and file cases a real folder stands at tmp afterwards, so the link or file
        // was replaced without the victim folder losing or gaining anything.
        EXPECT_EQ(EmptyTmpFolder(m_tmp), c.Found);
        ExpectVictimWhole();
        EXPECT_EQ(IsRealFolder(tmp), c.FolderAfter);
        if (c.FolderAfter) {
            // Whatever is left under tmp must be real folders only: no file and no link survives
            // emptying.
            for (const auto& e : fs::recursive_directory_iterator(tmp))
                EXPECT_TRUE(e.is_directory() && !e.is_symlink()) << e.path();
        }
    }
}

// Export must build its archive even when tmp is a link to the victim folder, and write nothing
// through it.
TEST_F(FileSafetyTest, ExportThroughALinkedScratchFolderLeavesItsTargetAlone) {
    const std::vector<DatabaseEntry> rows = {MakeRow("one", "ooooooooooooo", "1")};
    WriteIndexFiles(m_db, "ooooooooooooo", SamplePrt("one"), SampleDbt("one"));
    fs::create_directory_symlink(m_victim, m_tmp.substr(0, m_tmp.size() - 1));
    ExportDatabases(rows, m_db, m_tmp, m_root + "out.exp", {});
    ExpectVictimWhole();
    // Two entries, precious.txt and inner, as SetUp left them.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_victim), fs::directory_iterator()), 2);  // nothing added
    EXPECT_TRUE(fs::exists(m_root + "out.exp"));
}

// Same as above for an import run by the command-line program in its own process, with the archive
// exported before the link is made.
TEST_F(FileSafetyTest, ImportThroughALinkedScratchFolderLeavesItsTargetAlone) {
    const std::vector<DatabaseEntry> rows = {MakeRow("one", "ooooooooooooo", "1")};
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    WriteIndexFiles(m_db, "ooooooooooooo", SamplePrt("one"), SampleDbt("one"));
    ExportDatabases(rows, m_db, m_tmp, m_root + "one.exp", {});
    fs::create_directory_symlink(m_victim, m_tmp.substr(0, m_tmp.size() - 1));

    // The program is copied into the program folder, whose tmp entry is the link the run meets.
    fs::copy_file(testing::CliPath(), m_prog + "marlfind-cli");
    const testing::ProcessResult r = testing::RunProcess({m_prog + "marlfind-cli", "import", m_root + "one.exp"}, m_root);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    ExpectVictimWhole();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_victim), fs::directory_iterator()), 2);  // nothing added
    // The import did not just avoid the link: it is gone from the tmp name.
    EXPECT_FALSE(fs::is_symlink(m_prog + "tmp"));
}

// The scratch folder gets a 100 MB tmpfs, and the import must still succeed there.
TEST_F(FileSafetyTest, ASmallImportFitsOnASmallDisk) {
    // The scratch folder on a 100 MB file system of its own, in a private mount namespace so that
    // nothing outside the test sees it.
    if (::geteuid() != 0 || testing::RunProcess({"unshare", "-m", "true"}, m_root).ExitCode != 0)
        GTEST_SKIP() << "needs a private mount namespace (root)";
    const std::vector<DatabaseEntry> rows = {MakeRow("one", "ooooooooooooo", "1")};
    WriteIndexFiles(m_db, "ooooooooooooo", SamplePrt("one"), SampleDbt("one"));
    ExportDatabases(rows, m_db, m_tmp, m_root + "one.exp", {});
    // The mount point must exist before mount can cover it.
    fs::create_directories(m_tmp);
    fs::copy_file(testing::CliPath(), m_prog + "marlfind-cli");
    // Under sh -c, "sh" fills $0, so $1 is the scratch folder, $2 the program and $3 the archive.
    // A failed mount stops at &&, and exec makes the program's exit status the process's.
    const testing::ProcessResult r = testing::RunProcess(
        {"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=100m marl-small \"$1\" && exec \"$2\" import \"$3\"", "sh",
         m_tmp, m_prog + "marlfind-cli", m_root + "one.exp"},
        m_root);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<DatabaseEntry> imported;
    std::vector<SearchDbRow> search;
    // No rows were written before, so exactly one row means the import completed.
    ReadDataBases(m_db, imported, search);
    EXPECT_EQ(imported.size(), 1u);
}

// Export must refuse files and new names inside the databases folder, however the path reaches it,
// and also a target in the scratch folder.
TEST_F(FileSafetyTest, ExportRefusesEveryTargetInsideTheDatabasesFolder) {
    const std::vector<DatabaseEntry> rows = {MakeRow("one", "ooooooooooooo", "1")};
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    WriteIndexFiles(m_db, "ooooooooooooo", SamplePrt("one"), SampleDbt("one"));
    fs::create_directories(m_db + "sub");
    // dblink lies outside the databases folder but leads into it, so a plain path-prefix check
    // would miss it.
    fs::create_directory_symlink(m_db, m_root + "dblink");
    // Records every path under the databases folder with the file's bytes (empty for folders), so
    // any created, removed or rewritten file changes the text.
    auto snapshot = [&] {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(m_db))
            all += e.path().string() + "=" + (e.is_regular_file() ? ReadFileBytes(e.path()) : "") + "\n";
        return all;
    };
    const std::string before = snapshot();
    // These are existing files, a new file in a subfolder, a path through dblink, one through
    // tmp/.. and one in the scratch folder.
    for (const std::string& target :
         {m_db + "Databases.ini", m_db + "ooooooooooooo.dbt", m_db + "ooooooooooooo.prt", m_db + "semaphore",
          m_db + "sub/new.exp", m_root + "dblink/Databases.ini", m_prog + "tmp/../databases/Databases.ini",
          m_tmp + "x.exp"}) {
        SCOPED_TRACE(target);
        // Only Error is caught; any other exception escapes and fails the test.
        try {
            ExportDatabases(rows, m_db, m_tmp, target, {});
            ADD_FAILURE() << "exported";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot export to"), std::string::npos) << e.what();
        }
        // Compared after each target, so the failing target shows in the trace.
        EXPECT_EQ(snapshot(), before);
    }

    // The companion: refused with exit status 2, nothing changed.
    fs::copy_file(testing::CliPath(), m_prog + "marlfind-cli");
    // Same refusal through the command-line program, with its own message and exit status 2.
    const testing::ProcessResult r =
        testing::RunProcess({m_prog + "marlfind-cli", "export", "--out", m_db + "Databases.ini"}, m_root);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("inside the databases folder"), std::string::npos) << r.Err;
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace marl::test
