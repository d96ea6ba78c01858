/*
 * Tests that the in-memory database copies (LoadResidentDatabase, then SearchResident) and the
 * threaded file reading (SearchFilesParallel) give the same hits, counts, order and failure
 * messages as SearchRun reading the .prt and .dbt files. The fixture writes a folder file and an
 * entry file for each database into a temporary folder, and can fill them with seeded random
 * names. Each comparison runs SearchRun first as the reference, then runs the other searches on
 * the same files and request. Further tests check that loading rejects every damaged line, that a
 * copy's Stamp tracks the files, and how cancellation and content filters are handled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "SearchTempFolder.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "search/ResidentDb.h"
#include "search/ParallelFileSearch.h"
#include "search/ResidentSearch.h"
#include "search/SearchRun.h"
#include "search/ThreadPool.h"
#include "settings/UiText.h"

namespace marl {
namespace {

using testing::SearchTempFolder;

const char* kHeader = ";Databases - NOT EDIT - v.2020\n";

// Builds one entry line of five "[///]"-separated fields (folder number, name, type letter, size,
// time) ending in a line feed; FileLine(1, "x", 'a', 12, -7) gives
// "1[///]x[///]a[///]12[///]-7\n".
std::string FileLine(std::size_t folder, const std::string& name, char type, std::int64_t size, std::int64_t time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + type + "[///]" + std::to_string(size) + "[///]" +
           std::to_string(time) + "\n";
}

// Every field of every row, in list order.
std::vector<std::string> Rows(const ResultList& list) {
    // Folder and Database are shared strings and are dereferenced here, so two lists compare by
    // text, not by which string object a row points at.
    std::vector<std::string> out;
    for (const ResultRecord& r : list.Rows) {
        out.push_back(r.Name + "|" + *r.Folder + "|" + *r.Database + "|" + std::to_string(r.Size) + "|" +
                      std::to_string(r.Modified) + "|" + r.TypeLetter);
    }
    return out;
}

class ResidentSearchTest : public ::testing::Test {
protected:
    // Language, locale and the global run state are reset so each test starts from defaults;
    // TearDown resets the run state again so a flag a test leaves set cannot reach the next test.
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        AppRunState() = RunState{};
    }
    void TearDown() override { AppRunState() = RunState{}; }

    // Line i of the folder file is "i[///]path", so the folder number in an entry line is an index
    // into the folders vector.
    void WriteDb(const std::string& realName, const std::vector<std::string>& folders, const std::string& lines) {
        std::string prt;
        for (std::size_t i = 0; i < folders.size(); ++i) prt += std::to_string(i) + "[///]" + folders[i] + "\n";
        tmp.Write(realName + ".prt", prt);
        tmp.Write(realName + ".dbt", kHeader + lines);
    }

    // A database of random names made of words that the queries below look for, in mixed case,
    // with dots, blanks, dashes, non-ASCII bytes, duplicates, links and folders.
    void WriteRandomDb(const std::string& realName, std::size_t entries, unsigned seed) {
        // A fixed seed gives the same database on every run, so a failing query can be replayed.
        std::mt19937 rng(seed);
        const std::vector<std::string> folders = {"/home/u/Projects/", "/home/u/projects/old/", "/m/Système/",
                                                  "/m/SYSTEM32/drivers/", "/data/", "/data/Invoices 2023/"};
        const std::vector<std::string> words = {"report", "Report", "REPORT", "program", "Files", "rpgoram",
                                                "fioels", "x",      "ab",     "École",   "école", "a-b",
                                                "notes",  "tar",    "[/~/]",  "-",       " ",     "."};
        const std::vector<std::string> exts = {".pdf", ".PDF", ".txt", ".jpg", ".tar.gz", "", ".pdf.bak", "."};
        const char types[] = {'a', 'a', 'a', 'f', 'A', 'F'};
        std::string lines;
        for (std::size_t i = 0; i < entries; ++i) {
            std::string name;
            // One to three words, each followed by a blank half the time, and then an extension,
            // so names may hold several dots, blanks or none.
            const int parts = 1 + static_cast<int>(rng() % 3);
            for (int p = 0; p < parts; ++p) name += words[rng() % words.size()] + (rng() % 2 ? " " : "");
            name += exts[rng() % exts.size()];
            // Sizes at the limits of the size filter below come up often.
            const std::int64_t size = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 2000000 : static_cast<std::int64_t>(rng() % 5000000);
            // Times advance in whole minutes from a fixed base over up to 86399 minutes, about 60
            // days, which covers the date bounds of day 3 and day 20 used below.
            const std::int64_t time = 1600000000 + static_cast<std::int64_t>(rng() % 86400) * 60;
            // 'a' fills three of the six slots, so plain files are three times as likely as each
            // other type letter.
            lines += FileLine(rng() % folders.size(), name, types[rng() % 6], size, time);
        }
        lines += "0[///][///]a[///]1[///]1\n";  // an empty name is never listed
        WriteDb(realName, folders, lines);
    }

    // File names are appended straight to Path(), as in tmp.Path() + "bad.prt".
    SearchTempFolder tmp;
};

// The resident copies, and the companion's parallel reading of the files, answer every mode and
// filter exactly as the search run reading the files does, in the same order, whatever the number
// of threads and the size of the blocks.
TEST_F(ResidentSearchTest, SameHitsAndOrderAsTheFileSearch) {
    WriteRandomDb("one", 3000, 1);
    WriteRandomDb("two", 2000, 2);
    WriteRandomDb("three", 10, 3);
    // "Two" is unchecked: the file searches get all three targets and must skip it, while copies
    // holds only the checked ones, so equal results also show that an unchecked target adds
    // nothing.
    const std::vector<SearchTarget> files = {{"One", "one", true}, {"Two", "two", false}, {"Three", "three", true}};
    std::vector<ResidentTarget> copies;
    for (const SearchTarget& t : files) {
        if (t.Checked) copies.push_back({t.Title, LoadResidentDatabase(tmp.Path(), t.RealName)});
    }

    // The queries cover "//" groups, <folder> terms, wildcards, misspellings for fuzzy mode,
    // non-ASCII letters, the literal "[/~/]", an empty folder term and a bare "*".
    const std::vector<std::string> queries = {"*.pdf",          "report",          "*.txt // *.jpg",
                                              "report <Projects> // *.pdf <system32>",
                                              "<système>",      "rpgoram fioels",  "program files",
                                              "ab*x?",          "École",           "*",
                                              "a-b . notes",    "[/~/]",           "*.pdf <>",
                                              "x // ab // report", "notes <invoices> // *.txt"};
    struct Filters {
        bool date, size;
    };
    // One thread and four threads, so results must not depend on how blocks are shared among
    // workers.
    ThreadPool one(1), four(4);
    for (const std::string& q : queries) {
        for (SearchMode mode : {SearchMode::Full, SearchMode::Classic, SearchMode::Fuzzy, SearchMode::Sensitive}) {
            for (Filters f : {Filters{false, false}, Filters{true, false}, Filters{false, true}, Filters{true, true}}) {
                SearchRequest request;
                request.Query = q;
                request.Mode = mode;
                request.DateFilter = f.date;
                request.BeginDate = 1600000000 + 86400 * 20;  // swapped: begin after end
                request.EndDate = 1600000000 + 86400 * 3;
                request.SizeFilter = f.size;
                // MinSize is also above MaxSize; with the sizes WriteRandomDb favours, hits sit
                // exactly on both bounds.
                request.MinSize = 2000000;
                request.MaxSize = 0;
                ResultList fromFiles;
                // The reference: its Found count and its rows, in its order, are what the other
                // searches must reproduce.
                SearchOutcome expected = SearchRun(tmp.Path(), files, request, fromFiles);
                ASSERT_TRUE(expected.Failures.empty());
                for (ThreadPool* pool : {&one, &four}) {
                    // At 7 entries a block the 3000-entry database is split into about 429 blocks;
                    // at 100000 each database fits in one block.
                    for (std::size_t perBlock : {std::size_t{7}, std::size_t{100000}}) {
                        SCOPED_TRACE("query «" + q + "», mode " + std::to_string(static_cast<int>(mode)) + ", date " +
                                     std::to_string(f.date) + ", size " + std::to_string(f.size) + ", threads " +
                                     std::to_string(pool->Size()) + ", block " + std::to_string(perBlock));
                        ResultList parallel;
                        ParallelSearchControl fileControl;
                        fileControl.Pool = pool;
                        // Eight bytes per entry gives 56-byte blocks, shorter than many lines, so
                        // block edges often fall inside a line.
                        fileControl.BytesPerBlock = perBlock * 8;
                        SearchOutcome fromParallel = SearchFilesParallel(tmp.Path(), files, request, parallel, fileControl);
                        EXPECT_EQ(fromParallel.Found, expected.Found);
                        EXPECT_TRUE(fromParallel.Failures.empty());
                        ASSERT_EQ(Rows(parallel), Rows(fromFiles));
                        // The count-only run must report the same Found and leave the list empty,
                        // even though it still held the rows of the run just before.
                        fileControl.CountOnly = true;
                        EXPECT_EQ(SearchFilesParallel(tmp.Path(), files, request, parallel, fileControl).Found,
                                  expected.Found);
                        EXPECT_EQ(parallel.Size(), 0u);

                        ResultList resident;
                        ResidentSearchControl control;
                        control.Pool = pool;
                        control.EntriesPerBlock = perBlock;
                        // SearchResident works on the loaded copies alone; it does not read the
                        // files again.
                        ResidentOutcome got = SearchResident(copies, request, resident, control);
                        EXPECT_FALSE(got.Stopped);
                        EXPECT_EQ(got.Found, expected.Found);
                        ASSERT_EQ(Rows(resident), Rows(fromFiles));
                    }
                }
            }
        }
    }
}

// A damaged database fails the parallel reading with SearchRun's message, at the same line,
// while the other databases are searched; damage no hit reaches goes unnoticed by both.
TEST_F(ResidentSearchTest, ParallelReadingReportsDamageAsTheSearchRunDoes) {
    // The good database is listed after the damaged one, so it shows that a failure in one target
    // does not stop the search of the next.
    WriteRandomDb("good", 300, 5);
    // An entry in folder 0 that "*.pdf" matches, placed around the damaged lines so some hits come
    // before and after them.
    const std::string good = FileLine(0, "x.pdf", 'a', 1, 5);
    const struct {
        const char* what;
        std::string prt;
        std::string dbt;
        bool fails;
        std::int64_t minSize = 0;  // a size filter from this size on, when not 0
    } cases[] = {
        {"four fields in a hit", "0[///]/a/\n", good + "0[///]y.pdf[///]a[///]1\n" + good, true},
        {"time not a number", "0[///]/a/\n", good + good + "0[///]z.pdf[///]a[///]1[///]t\n", true},
        {"folder number without folder line", "0[///]/a/\n", good + FileLine(3, "w.pdf", 'a', 1, 5), true},
        {"folder number without folder line in a line the size filter leaves out", "0[///]/a/\n",
         FileLine(0, "big.pdf", 'a', 500, 5) + FileLine(3, "w.pdf", 'a', 1, 5), true, 100},
        {"folder number without folder line before four fields", "0[///]/a/\n",
         good + FileLine(3, "w.pdf", 'a', 1, 5) + "0[///]y.pdf[///]a[///]1\n", true},
        {"four fields before a folder number without folder line", "0[///]/a/\n",
         good + "0[///]y.pdf[///]a[///]1\n" + FileLine(3, "w.pdf", 'a', 1, 5), true},
        {"folder line without separator in a hit", "/a/\n", good, true},
        {"damage only in lines that are no hits", "0[///]/a/\n", good + "0[///]y.txt[///]a[///]1\n", false},
        {"no folder file", "", good, true},
        {"no folder file, a hit after four fields", "", "0[///]y.pdf[///]a[///]1\n" + good, true},
        {"a line of a megabyte that is no hit", "0[///]/a/\n", good + "0[///]" + std::string(1 << 20, 'r') + "\n" + good,
         true},
    };
    // Four threads, so blocks of the damaged file may be read in any order, yet the reported
    // failure must match the sequential one.
    ThreadPool four(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty prt means the case needs no folder file, so the one a previous case wrote is
        // removed instead of writing an empty file.
        if (c.prt.empty()) {
            std::remove((tmp.Path() + "bad.prt").c_str());
        } else {
            tmp.Write("bad.prt", c.prt);
        }
        tmp.Write("bad.dbt", kHeader + c.dbt);
        const std::vector<SearchTarget> targets = {{"Bad", "bad", true}, {"Good", "good", true}};
        SearchRequest request;
        request.Query = "*.pdf";
        request.Mode = SearchMode::Classic;
        // The size filter is on only in the case that gives minSize, where it leaves out the
        // 500-byte line before the damaged folder number.
        request.SizeFilter = c.minSize != 0;
        request.MinSize = c.minSize;
        // 1 << 30 bytes is above every size written here, so the upper bound excludes nothing.
        request.MaxSize = 1 << 30;
        ResultList expected;
        const SearchOutcome a = SearchRun(tmp.Path(), targets, request, expected);
        // SearchRun decides what counts as damage; the case's fails flag must agree with it before
        // the parallel reading is compared.
        ASSERT_EQ(a.Failures.size(), c.fails ? 1u : 0u);
        // 16 bytes is shorter than any line here, so each block ends inside a line.
        for (std::size_t bytesPerBlock : {std::size_t{16}, std::size_t{1} << 20}) {  // a line a block; one block
            ResultList got;
            ParallelSearchControl control;
            control.Pool = &four;
            control.BytesPerBlock = bytesPerBlock;
            const SearchOutcome b = SearchFilesParallel(tmp.Path(), targets, request, got, control);
            EXPECT_EQ(b.Found, a.Found);
            EXPECT_EQ(Rows(got), Rows(expected));
            // Both the failing target's index and the message text, which names the line, must
            // equal SearchRun's.
            ASSERT_EQ(b.Failures.size(), a.Failures.size());
            for (std::size_t i = 0; i < a.Failures.size(); ++i) {
                EXPECT_EQ(b.Failures[i].Target, a.Failures[i].Target);
                EXPECT_EQ(b.Failures[i].Message, a.Failures[i].Message);
            }
            // Counting alone must find the same damage with the same message, even though no rows
            // are collected.
            control.CountOnly = true;
            const SearchOutcome counted = SearchFilesParallel(tmp.Path(), targets, request, got, control);
            EXPECT_EQ(counted.Found, a.Found);
            ASSERT_EQ(counted.Failures.size(), a.Failures.size());
            for (std::size_t i = 0; i < a.Failures.size(); ++i) {
                EXPECT_EQ(counted.Failures[i].Message, a.Failures[i].Message);
            }
        }
    }
}

TEST_F(ResidentSearchTest, DamagedFilesAreNotLoaded) {
    // Loading checks every line, so damage that a search would never reach through a hit still
    // makes LoadResidentDatabase throw Error.
    struct Case {
        const char* what;
        std::string prt;
        std::string dbt;
    };
    const Case cases[] = {
        {"four fields", "0[///]/a/\n", "0[///]x[///]a[///]1\n"},
        {"size not a number", "0[///]/a/\n", "0[///]x[///]a[///]1k[///]5\n"},
        {"folder number without folder line", "0[///]/a/\n", FileLine(1, "x", 'a', 1, 5)},
        {"folder line without separator", "/a/\n", FileLine(0, "x", 'a', 1, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.Write("bad.prt", c.prt);
        tmp.Write("bad.dbt", kHeader + c.dbt);
        EXPECT_THROW(LoadResidentDatabase(tmp.Path(), "bad"), Error);
    }
    // No files named "missing" exist in the folder, so loading must throw rather than give an
    // empty copy.
    EXPECT_THROW(LoadResidentDatabase(tmp.Path(), "missing"), Error);
}

TEST_F(ResidentSearchTest, CopyHoldsTheFieldsAndItsStampFollowsTheFiles) {
    // The name holds " [///] " and the third line is "0[///]" with a carriage return; the loaded
    // copy still keeps the whole name and holds only two entries, so that line is not counted.
    WriteDb("db", {"/a/", "/b/ c/"}, FileLine(1, "x [///] y.txt", 'A', 12, -7) + "0[///]\r\n" + FileLine(0, "z", 'f', 0, 9));
    auto db = LoadResidentDatabase(tmp.Path(), "db");
    ASSERT_EQ(db->EntryCount(), 2u);
    EXPECT_EQ(db->Name(0), "x [///] y.txt");
    // FolderOf gives the entry's folder number and FolderPath turns it into the path from the
    // folder file.
    EXPECT_EQ(db->FolderPath(db->FolderOf(0)), "/b/ c/");
    EXPECT_EQ(db->Size(0), 12);
    EXPECT_EQ(db->Time(0), -7);
    EXPECT_EQ(db->Type(0), 'A');
    EXPECT_EQ(db->Name(1), "z");
    // One byte past the start of the one-letter name "z" still maps back to entry 1.
    EXPECT_EQ(db->EntryAt(db->NameStart(1) + 1), 1u);
    // Stamp equals CurrentIndexStamp while the files are unchanged; after they are rewritten the
    // two differ, which lets a caller tell that the copy is out of date.
    EXPECT_EQ(db->Stamp, CurrentIndexStamp(tmp.Path(), "db"));
    WriteDb("db", {"/a/"}, FileLine(0, "new", 'a', 1, 1));
    EXPECT_NE(db->Stamp, CurrentIndexStamp(tmp.Path(), "db"));
}

TEST_F(ResidentSearchTest, CancelledSearchKeepsTheHitsBeforeTheFirstSkippedBlock) {
    WriteRandomDb("db", 500, 4);
    std::vector<ResidentTarget> copies = {{"Db", LoadResidentDatabase(tmp.Path(), "db")}};
    SearchRequest request;
    request.Query = "*";
    request.Mode = SearchMode::Classic;
    // Cancel is already set before the search starts, so the first block is skipped: StoppedAt is
    // 0 and no row is kept.
    std::atomic<bool> cancel{true};
    ResidentSearchControl control;
    control.Cancel = &cancel;
    ResultList results;
    // Three rows are put in first so the empty list afterwards shows that SearchResident clears
    // the list rather than appending to it.
    results.Rows.resize(3);
    ResidentOutcome outcome = SearchResident(copies, request, results, control);
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.StoppedAt, 0u);
    EXPECT_TRUE(results.Rows.empty());

    // A content filter needs the files themselves, and SearchResident throws Error when one is set
    // instead of ignoring it.
    request.ContentFilter = true;
    request.ContentText = "x";
    EXPECT_THROW(SearchResident(copies, request, results), Error);
}

}  // namespace
}  // namespace marl
