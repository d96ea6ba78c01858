// The companion's search on a real tree it indexed itself, checked against find(1), and its
// exit statuses and output formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SearchTempFolder.h"
#include "cli/CliTestSupport.h"
#include "core/Text.h"

namespace marl {
namespace {

using testing::CliPath;
using testing::RunProcess;
using testing::SearchTempFolder;

// Putting the lines in a set makes the comparison independent of printing order, and a line
// printed twice counts once.
std::set<std::string> LinesOf(const std::string& text) {
    std::set<std::string> out;
    for (std::string& line : SplitLines(text)) out.insert(std::move(line));
    return out;
}

// Each test gets a fresh tree, a database folder passed to every CLI call and a scratch working
// folder. The tree is created and indexed in SetUp before any test body runs.
class CliSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root has no trailing slash because expected paths are built as root + "/name" and find
        // prints them that way. db and scratch end in a slash so file names can be appended
        // directly, as in db + "semaphore".
        root = tmp.Path() + "tree";
        db = tmp.Path() + "db/";
        scratch = tmp.Path() + "scratch/";
        std::filesystem::create_directories(db);
        std::filesystem::create_directories(scratch);
        // The names cover case variants, a hidden file, spaces, deep nesting, non-ASCII folder
        // names and the glob characters "*" and "?". They also put a backslash and a tab inside
        // names, so wildcard, case and escaping rules are all exercised.
        const char* files[] = {
            "a.txt",          "B.TXT",          "notes.txt.bak",    ".hidden.txt",       "README",
            "Report-2023.pdf", "report 2023.PDF", "docs/Annual Report.docx", "docs/report.txt",
            "docs/old/x.md",  "docs/old/ab.md", "Photos/Canon/IMG_0001.JPG", "Photos/Nikon/dsc.jpg",
            "\xc3\x89t\xc3\xa9/caf\xc3\xa9.txt", "\xc3\x89t\xc3\xa9/CAF\xc3\x89.TXT", "deep/a/b/c/d/report.txt",
            "weird/a*b.txt",  "weird/q?.md",    "weird/back\\slash.txt", "weird/tab\there.txt",
        };
        // A file's size is 11 bytes of "content of ", plus its relative path, plus a newline. A
        // longer path therefore means a larger file, which the size sort check depends on.
        for (const char* f : files) tmp.Write(std::string("tree/") + f, "content of " + std::string(f) + "\n");
        // An empty folder and links to a file, a folder and a missing target are made before
        // indexing. find lists links by their own names without following them, and the search is
        // expected to do the same.
        std::filesystem::create_directories(root + "/empty dir");
        std::filesystem::create_symlink("a.txt", root + "/link-to-a.txt");
        std::filesystem::create_symlink("docs", root + "/linkdocs");
        std::filesystem::create_symlink("missing", root + "/dangling.txt");

        // A fatal failure in SetUp skips the test body, so no test runs against a half-built
        // database.
        ASSERT_EQ(Cli({"create", "--title", "Tree", "--include", root}).ExitCode, 0);
        auto indexed = Cli({"index", "Tree"});
        ASSERT_EQ(indexed.ExitCode, 0) << indexed.Err;
    }

    testing::ProcessResult Cli(std::vector<std::string> args) {
        // The program path and "--databases db" go in front of every argument list, and each run
        // starts in scratch, so all calls in one test share a single database folder.
        args.insert(args.begin(), {CliPath(), "--databases", db});
        return RunProcess(args, scratch);
    }

    // What find prints for the test, one full path per line. The C locale makes find fold
    // ASCII letters only and count "?" in bytes, as the program does.
    std::set<std::string> Find(const std::string& test, const std::string& pattern) {
        // -mindepth 1 drops root itself, so find, like the search, lists only entries below it.
        auto r = RunProcess({"find", root, "-mindepth", "1", test, pattern}, scratch, {"LC_ALL=C"});
        // EXPECT is used here because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return LinesOf(r.Out);
    }

    std::set<std::string> Search(const std::string& mode, const std::string& query) {
        auto r = Cli({"search", "--mode", mode, "--", query});
        // Exit 1 means nothing was found and is accepted, so a query with no hits compares as an
        // empty set. Exit 2 for errors fails the test.
        EXPECT_TRUE(r.ExitCode == 0 || r.ExitCode == 1) << r.Err;
        return LinesOf(r.Out);
    }

    SearchTempFolder tmp;
    std::string root, db, scratch;
};

// Each glob is checked in classic mode against find -iname and in sensitive mode against find
// -name. Full mode is checked against -iname with the word wrapped in stars, which makes it a
// substring match.
TEST_F(CliSearchTest, AgreesWithFind) {
    const char* patterns[] = {"*.txt", "*.TXT", "report*", "?.md", "??.md", "*a*b*", "*", "README", "readme",
                              "caf\xc3\xa9.txt", "CAF\xc3\xa9.TXT", "*\xc3\x89*", "*o*o*", "*.jpg", "link*",
                              "*2023*", "Report-????.pdf", ".*"};
    for (const char* p : patterns) {
        SCOPED_TRACE(std::string("pattern '") + p + "'");
        std::set<std::string> insensitive = Find("-iname", p);
        EXPECT_FALSE(insensitive.empty());  // every pattern of the table names something in the tree
        EXPECT_EQ(Search("classic", p), insensitive);
        EXPECT_EQ(Search("sensitive", p), Find("-name", p));
    }
    // The tab word shows that a tab inside a word does not split it. ".md" matches any name that
    // contains ".md".
    const char* words[] = {"report", "REPORT", "a", "\xc3\xa9", "txt", ".md", "tab\there", "2023"};
    for (const char* w : words) {
        SCOPED_TRACE(std::string("word '") + w + "'");
        EXPECT_EQ(Search("full", w), Find("-iname", std::string("*") + w + "*"));
    }
    // Nothing below a linked folder is listed, by either.
    EXPECT_EQ(Search("full", "linkdocs"), (std::set<std::string>{root + "/linkdocs"}));
}

TEST_F(CliSearchTest, ExitStatusesAndFormats) {
    // With "*.md", the matches are docs/old/x.md, docs/old/ab.md and weird/q?.md, so the output
    // has a header line plus three rows, and stderr reports Found: 3.
    auto hit = Cli({"search", "--mode", "classic", "--sort", "size", "--desc", "--format", "tsv", "*.md"});
    EXPECT_EQ(hit.ExitCode, 0);
    std::vector<std::string> lines = SplitLines(hit.Out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Name\tFolder\tExtension\tSize\tModified\tDatabase\tSizeHide\tExtensionHide\tTypeFile\tModifiedHide");
    // ab.md holds 11 + 14 + 1 = 26 bytes, x.md holds 25 and q?.md holds 23, so a descending size
    // sort puts ab.md first.
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), "ab.md");  // the largest file first
    // The extension field keeps its leading dot.
    EXPECT_NE(lines[1].find("\t.md\t"), std::string::npos);
    EXPECT_NE(hit.Err.find(" Found: 3"), std::string::npos) << hit.Err;
    EXPECT_NE(hit.Err.find(" Time: "), std::string::npos) << hit.Err;

    // Full-mode "report" matches Report-2023.pdf, "report 2023.PDF", "Annual Report.docx" and two
    // report.txt files. All five are between 1 byte and 1KB, and --count prints only their number.
    auto count = Cli({"search", "--count", "--db", "Tree", "--min-size", "1", "--max-size", "1KB", "report"});
    EXPECT_EQ(count.ExitCode, 0);
    EXPECT_EQ(count.Out, "5\n");

    // Every entry was written just now, so a date range in 1999 leaves no hits: exit 1 and nothing
    // on stdout.
    auto none = Cli({"search", "--from", "1999-01-01", "--to", "1999-12-31", "*"});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_EQ(none.Out, "");

    // Each file holds "content of <its path>".
    auto content = Cli({"search", "--content", "OF", "--whole-words", "docx"});
    EXPECT_EQ(content.ExitCode, 0);
    EXPECT_EQ(content.Out, root + "/docs/Annual Report.docx\n");
    // Whole words need a space on each side, and here a slash comes right before "Annual".
    EXPECT_EQ(Cli({"search", "--content", "Annual", "--whole-words", "docx"}).ExitCode, 1);  // "/Annual "
    // The file has "of" in lower case, so a case-sensitive "OF" finds nothing.
    EXPECT_EQ(Cli({"search", "--content", "OF", "--case-sensitive", "docx"}).ExitCode, 1);

    // The cases are an unknown database, month 13, an unknown size unit, an unknown mode, a
    // missing query and a size that is too large. Each must exit 2 with the program-name prefix on
    // stderr.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"search", "--db", "nope", "x"}, {"search", "--from", "2023-13-01", "x"},
          {"search", "--max-size", "12XB", "x"}, {"search", "--mode", "regex", "x"}, {"search"},
          {"search", "--max-size", "9999999999TB", "x"}}) {
        auto r = Cli(bad);
        EXPECT_EQ(r.ExitCode, 2) << bad[1];
        EXPECT_NE(r.Err.find("marlfind-cli: "), std::string::npos) << r.Err;
    }

    // An existing semaphore file makes the search refuse with exit 2. The file is removed
    // afterwards so the next check runs unblocked.
    tmp.Write("db/semaphore", "");
    auto busy = Cli({"search", "x"});
    EXPECT_EQ(busy.ExitCode, 2);
    EXPECT_NE(busy.Err.find("Please, Stop Index"), std::string::npos) << busy.Err;
    std::filesystem::remove(db + "semaphore");

    // This comes last because it removes the fixture's list of databases, after which no database
    // is known.
    std::filesystem::remove(db + "Databases.ini");
    EXPECT_EQ(Cli({"search", "x"}).ExitCode, 1);  // no database: nothing found
}

// A second database, Other, is indexed. Tree's .dbt file is the one that does not contain
// "report-other.txt". After each kind of damage, the search must still print Other's hit on stdout
// but exit 2, naming Tree and the damaged file on stderr.
TEST_F(CliSearchTest, ABrokenDatabaseIsReportedAndTheOthersStillAnswer) {
    tmp.Write("other/report-other.txt", "x");
    ASSERT_EQ(Cli({"create", "--title", "Other", "--include", tmp.Path() + "other"}).ExitCode, 0);
    ASSERT_EQ(Cli({"index", "Other"}).ExitCode, 0);
    std::string treeDbt;
    for (const auto& entry : std::filesystem::directory_iterator(db)) {
        if (entry.path().extension() != ".dbt") continue;
        if (ReadFileBytes(entry.path()).find("report-other.txt") == std::string::npos) treeDbt = entry.path();
    }
    ASSERT_FALSE(treeDbt.empty());
    // The first pass deletes the file, and the second writes it back with a header and a single
    // line of 1 << 20 = 1048576 characters.
    for (const char* damage : {"remove", "long line"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "remove") {
            std::filesystem::remove(treeDbt);
        } else {
            // tmp.Write takes a path relative to the temp folder, so the temp prefix is cut off.
            tmp.Write(treeDbt.substr(tmp.Path().size()), ";Databases - NOT EDIT - v.2020\n0[///]" + std::string(1 << 20, 'r'));
        }
        auto r = Cli({"search", "report"});
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Out, tmp.Path() + "other/report-other.txt\n");
        EXPECT_NE(r.Err.find("marlfind-cli: \"Tree\": "), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(treeDbt), std::string::npos) << r.Err;
    }
}

TEST_F(CliSearchTest, OutputThatScriptsCanSplitBack) {
    // A tab in a name stays inside its tsv field; a backslash is doubled so that escapes read back.
    auto tsv = Cli({"search", "--format", "tsv", "here.txt"});
    EXPECT_EQ(tsv.ExitCode, 0) << tsv.Err;
    std::vector<std::string> lines = SplitLines(tsv.Out);
    ASSERT_EQ(lines.size(), 2u);
    // Ten fields give nine tabs. The tab in the name is written as a backslash and "t", so it adds
    // no tab of its own.
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '\t'), 9) << lines[1];
    // rfind(x, 0) == 0 checks that the line starts with x. Here x is "tab", a backslash, then
    // "there.txt".
    EXPECT_EQ(lines[1].rfind("tab\\there.txt\t", 0), 0u) << lines[1];
    auto slash = Cli({"search", "--format", "tsv", "slash"});
    // Two backslashes in the output stand for the one in the name.
    EXPECT_EQ(SplitLines(slash.Out).at(1).rfind("back\\\\slash.txt\t", 0), 0u) << slash.Out;

    // paths0: one NUL after each path, for xargs -0.
    auto paths0 = Cli({"search", "--mode", "classic", "--format", "paths0", "*.txt"});
    EXPECT_EQ(paths0.ExitCode, 0) << paths0.Err;
    ASSERT_FALSE(paths0.Out.empty());
    EXPECT_EQ(paths0.Out.back(), '\0');
    std::set<std::string> split;
    // Each path is cut at the next NUL. Because the output ends in a NUL, find never returns npos
    // here and pos stops exactly at size.
    for (size_t pos = 0; pos < paths0.Out.size();) {
        const size_t end = paths0.Out.find('\0', pos);
        split.insert(paths0.Out.substr(pos, end - pos));
        pos = end + 1;
    }
    EXPECT_EQ(split, Find("-iname", "*.txt"));

    // After "--" every word is the query, "--help" too.
    auto help = Cli({"search", "--", "--help"});
    // After "--", "--help" is a query. No entry has that name yet, so the result is exit 1 with no
    // help text.
    EXPECT_EQ(help.ExitCode, 1) << help.Out;
    EXPECT_EQ(help.Out, "");
    // Once a file with that name is indexed, the same query lists it.
    tmp.Write("tree/--help", "x");
    ASSERT_EQ(Cli({"index", "Tree"}).ExitCode, 0);
    EXPECT_EQ(Cli({"search", "--", "--help"}).Out, root + "/--help\n");
}

}  // namespace
}  // namespace marl
