// The companion's export, import and delete commands, run as real processes. Each test copies
// the executable into its own program folder, so its scratch folder is the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/IndexFiles.h"

namespace marl::test {
namespace {

// Exit is the child's exit status, or -1 when it did not exit normally (for example, killed by a
// signal); Out and Err hold the captured standard output and standard error bytes.
struct CliRun {
    int Exit = -1;
    std::string Out, Err;
};

class CliArchiveTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // MARL_BIN_DIR must name the build folder that holds marlfind-cli; copy_file throws when
        // the source is missing or the target already exists, and that fails SetUp.
        fs::copy_file(std::string(MARL_BIN_DIR) + "/marlfind-cli", m_prog + "marlfind-cli");
    }

    // Runs the companion copied into `prog` with `args`, capturing both streams.
    CliRun Run(const std::string& prog, const std::vector<std::string>& args) {
        // Both capture files live in the shared root and are truncated on every run, so each Run
        // replaces the previous run's output.
        const std::string outPath = m_root + "stdout.txt", errPath = m_root + "stderr.txt";
        // The child only redirects its streams and execs; the parent waits for it and then reads
        // the two files.
        pid_t pid = ::fork();
        if (pid == 0) {
            // The files are opened in the child after fork, so the test process keeps its own
            // descriptors 1 and 2.
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // argv[0] is the full path of the copy in `prog`, not the build folder, so each
            // program folder gets its own copy.
            std::vector<std::string> argv = {prog + "marlfind-cli"};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> raw;
            // data() on the non-const strings gives the char* that execv takes; argv stays alive
            // until the exec replaces the process.
            for (std::string& a : argv) raw.push_back(a.data());
            // execv needs the argument list to end with a null pointer.
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        CliRun run;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A normal exit(2) gives Exit 2; a failed execv reaches _exit(127) and gives 127; a child
        // killed by a signal gives -1.
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = ReadFileBytes(outPath);
        run.Err = ReadFileBytes(errPath);
        return run;
    }

    // Three databases alpha, beta, gamma, each with its index files, in `dbFolder`.
    std::vector<DatabaseEntry> MakeThree(const std::string& dbFolder, const std::string& prefix) {
        std::vector<DatabaseEntry> rows;
        for (const char* t : {"alpha", "beta", "gamma"}) {
            const std::string title = prefix + t;
            // With an empty prefix the RealName is twelve 'x' plus the title's first letter, for
            // example "xxxxxxxxxxxxa"; with any other prefix it uses 'y', for example
            // "yyyyyyyyyyyyb". This keeps the two program folders' names apart. Every row is
            // active.
            rows.push_back(MakeRow(title, std::string(12, prefix.empty() ? 'x' : 'y') + t[0], "1", true));
            WriteIndexFiles(dbFolder, rows.back().RealName, SamplePrt(title), SampleDbt(title));
        }
        std::vector<SearchDbRow> search;
        WriteDataBases(dbFolder, rows, search);
        return rows;
    }

    std::vector<DatabaseEntry> Catalogue(const std::string& dbFolder) {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        ReadDataBases(dbFolder, rows, search);
        return rows;
    }
};

TEST_F(CliArchiveTest, ExportImportDeleteEndToEnd) {
    MakeThree(m_db, "");
    const std::string archive = m_root + "two.exp";
    // One database is named by title ("alpha") and the other by RealName (gamma's
    // "xxxxxxxxxxxxg"), so export takes both forms.
    CliRun exp = Run(m_prog, {"export", "--out", archive, "alpha", "xxxxxxxxxxxxg"});
    EXPECT_EQ(exp.Exit, 0) << exp.Err;
    EXPECT_EQ(exp.Err, "Read Databases ...\nCompress Databases ...\n\nSuccessful!\n");
    // Five entries: the catalogue plus a .prt and a .dbt for each of the two databases.
    EXPECT_EQ(ReadZip(archive).size(), 5u);
    EXPECT_FALSE(fs::exists(m_prog + "tmp"));

    // A second program folder with three databases of its own.
    const std::string prog2 = m_root + "prog2/";
    fs::create_directories(prog2 + "databases");
    fs::copy_file(m_prog + "marlfind-cli", prog2 + "marlfind-cli");
    MakeThree(prog2 + "databases/", "other-");
    CliRun imp = Run(prog2, {"import", archive});
    EXPECT_EQ(imp.Exit, 0) << imp.Err;
    // Standard output gets one line per imported row, RealName then a tab then the title, in
    // archive order.
    EXPECT_EQ(imp.Out, "xxxxxxxxxxxxa\talpha\nxxxxxxxxxxxxg\tgamma\n");
    EXPECT_NE(imp.Err.find("Update Databases ...\n\nSuccessful!\n"), std::string::npos) << imp.Err;
    std::vector<DatabaseEntry> rows = Catalogue(prog2 + "databases/");
    // The two imported rows come after the folder's own three, at indexes 3 and 4. alpha was
    // exported active but arrives inactive, while the ID is kept.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].NameDatabase, "alpha");
    EXPECT_FALSE(rows[3].Active);
    EXPECT_EQ(rows[4].ID, "<uuid-gamma>");
    EXPECT_EQ(ReadFileBytes(prog2 + "databases/xxxxxxxxxxxxg.dbt"), SampleDbt("gamma"));
    CliRun found = Run(prog2, {"search", "--db", "gamma", "gamma"});
    EXPECT_EQ(found.Exit, 0) << found.Err;
    EXPECT_EQ(found.Out, "/home/u/gamma/gamma.txt\n") << "the imported database is searchable";

    // Delete the second of the five by title: renumbered, its files gone, the catalogue rewritten.
    CliRun del = Run(prog2, {"delete", "other-beta"});
    EXPECT_EQ(del.Exit, 0) << del.Err;
    rows = Catalogue(prog2 + "databases/");
    ASSERT_EQ(rows.size(), 4u);
    // other-beta was number 2; after it goes, other-gamma moves from 3 to 2.
    EXPECT_EQ(rows[1].NameDatabase, "other-gamma");
    EXPECT_EQ(rows[1].Number, "2");
    EXPECT_FALSE(fs::exists(prog2 + "databases/yyyyyyyyyyyyb.prt"));
    EXPECT_FALSE(fs::exists(prog2 + "databases/yyyyyyyyyyyyb.dbt"));
}

// The same archive imported twice, then one copy deleted: the other copy is still searchable.
TEST_F(CliArchiveTest, DeletingOneOfTwoImportedCopiesKeepsTheOther) {
    MakeThree(m_db, "");
    const std::string archive = m_root + "gamma.exp";
    ASSERT_EQ(Run(m_prog, {"export", "--out", archive, "gamma"}).Exit, 0);
    const std::string prog2 = m_root + "prog2/";
    fs::create_directories(prog2 + "databases");
    fs::copy_file(m_prog + "marlfind-cli", prog2 + "marlfind-cli");
    CliRun first = Run(prog2, {"import", archive});
    CliRun second = Run(prog2, {"import", archive});
    ASSERT_EQ(first.Exit, 0) << first.Err;
    ASSERT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(first.Out, "xxxxxxxxxxxxg\tgamma\n");
    // The RealName that the second import gave its row is the text before the first tab.
    const std::string copy = second.Out.substr(0, second.Out.find('\t'));
    // xxxxxxxxxxxxg is already taken by the first import, so the second copy must get a different
    // RealName.
    EXPECT_NE(copy, "xxxxxxxxxxxxg");

    CliRun del = Run(prog2, {"delete", "xxxxxxxxxxxxg"});
    EXPECT_EQ(del.Exit, 0) << del.Err;
    // --db takes the second copy's RealName here, after the first copy was deleted by its own
    // RealName.
    CliRun found = Run(prog2, {"search", "--db", copy, "gamma"});
    EXPECT_EQ(found.Exit, 0) << found.Err;
    EXPECT_EQ(found.Out, "/home/u/gamma/gamma.txt\n");
}

TEST_F(CliArchiveTest, RefusalsAndErrors) {
    MakeThree(m_db, "");
    // Saved so the refusals below can be shown to leave the catalogue byte for byte unchanged.
    const std::string before = ReadFileBytes(m_db + kCatalogueFileName);
    const std::string archive = m_root + "all.exp";
    ASSERT_EQ(Run(m_prog, {"export", "--out", archive}).Exit, 0);
    // Seven entries: the catalogue plus two index files for each of the three databases.
    EXPECT_EQ(ReadZip(archive).size(), 7u) << "all three databases when none is named";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* err;
    } cases[] = {
        {"unknown database", {"delete", "nosuch"}, 2, "no database"},
        {"export without --out", {"export", "alpha"}, 2, "--out"},
        {"unknown to export", {"export", "--out", m_root + "x.exp", "nosuch"}, 2, "no database"},
        {"import missing file", {"import", m_root + "missing.exp"}, 2, "missing.exp"},
        {"import two files", {"import", archive, archive}, 2, "one archive"},
    };
    // Every case expects exit code 2 and looks for a part of the message, not the whole of
    // standard error.
    for (const Case& c : cases) {
        CliRun run = Run(m_prog, c.args);
        EXPECT_EQ(run.Exit, c.exit) << c.name;
        EXPECT_NE(run.Err.find(c.err), std::string::npos) << c.name << ": " << run.Err;
    }

    // While an index run holds the databases folder, every command refuses and changes nothing.
    WriteFileAtomic(m_db + kMarkerFileName, "\n");
    // kMarkerFileName is present for all three commands, so each one must refuse before touching
    // the archive, the catalogue or the index files.
    for (std::vector<std::string> args : {std::vector<std::string>{"export", "--out", m_root + "y.exp"},
                                          std::vector<std::string>{"import", archive},
                                          std::vector<std::string>{"delete", "alpha"}}) {
        CliRun run = Run(m_prog, args);
        EXPECT_EQ(run.Exit, 2) << args[0];
        EXPECT_NE(run.Err.find("Please, Stop Index"), std::string::npos) << args[0] << ": " << run.Err;
    }
    EXPECT_FALSE(fs::exists(m_root + "y.exp"));
    EXPECT_EQ(ReadFileBytes(m_db + kCatalogueFileName), before);
    EXPECT_TRUE(fs::exists(m_db + "xxxxxxxxxxxxa.prt"));
    fs::remove(m_db + kMarkerFileName);

    // A hostile catalogue: refused with an error, no row added.
    const std::string evil = m_root + "evil.exp";
    // The catalogue announces three rows but holds none; the import must name that count in its
    // error.
    MakeZip(evil, {{"Databases.ini", std::string(kFileHeader) + "\nNumberDatabases:3\n\n"}});
    CliRun bad = Run(m_prog, {"import", evil});
    EXPECT_EQ(bad.Exit, 2);
    EXPECT_NE(bad.Err.find("announces 3"), std::string::npos) << bad.Err;
    EXPECT_EQ(ReadFileBytes(m_db + kCatalogueFileName), before);
    // The scratch folder is also gone after a refused import.
    EXPECT_FALSE(fs::exists(m_prog + "tmp"));
}

TEST_F(CliArchiveTest, DeletingTheLastDatabaseRemovesTheCatalogue) {
    std::vector<DatabaseEntry> rows = {MakeRow("only", "ooooooooooooo", "1")};
    WriteIndexFiles(m_db, "ooooooooooooo", SamplePrt("only"), SampleDbt("only"));
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    WriteFileAtomic(m_db + kTreeFileName, "/home/u/\n");
    CliRun run = Run(m_prog, {"delete", "ooooooooooooo"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // With the only row deleted, the catalogue and tree.txt go too, and the databases folder is
    // left empty apart from the lock file that TreeOf skips.
    EXPECT_EQ(TreeOf(m_db), std::vector<std::string>{});
}

}  // namespace
}  // namespace marl::test
