/*
 * Tests SearchRun over folder and entry files written to a temporary folder: query modes and group
 * rules, folder terms, date and size filters, the order and fields of result rows, per-database
 * status codes, stopping and giving up while a database is read, damaged databases, a waiting
 * folder file, and the content filter. Each test writes databases with WriteDb and then runs the
 * search through the fixture's Run, which fills the fixture's results list. Hooks passed to
 * SearchRun receive statuses, pumps and progress so the tests can see and steer the run.
 * SizeLimitBytes is tested alone at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "SearchTempFolder.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/IndexFiles.h"
#include "core/RunState.h"
#include "search/EntryFile.h"
#include "search/SearchRun.h"
#include "settings/UiText.h"

namespace marl {
namespace {

using testing::SearchTempFolder;

const char* kHeader = ";Databases - NOT EDIT - v.2020\n";

// Same layout as the entry lines the search reads: five "[///]"-separated fields ending in a line
// feed.
std::string FileLine(int folder, const std::string& name, char type, std::int64_t size, std::int64_t time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + type + "[///]" + std::to_string(size) + "[///]" +
           std::to_string(time) + "\n";
}

class SearchRunTest : public ::testing::Test {
protected:
    // Language, locale and global run state go back to defaults before each test; TearDown resets
    // the run state so a flag set by one test, such as CurrentRealName, cannot affect the next.
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        AppRunState() = RunState{};
    }
    void TearDown() override { AppRunState() = RunState{}; }

    // Writes <realName>.prt with the folder paths and <realName>.dbt with the header and lines.
    void WriteDb(const std::string& realName, const std::vector<std::string>& folders, const std::string& lines) {
        std::string prt;
        for (std::size_t i = 0; i < folders.size(); ++i) prt += std::to_string(i) + "[///]" + folders[i] + "\n";
        tmp.Write(realName + ".prt", prt);
        tmp.Write(realName + ".dbt", kHeader + lines);
    }

    // Searches one checked database "db" titled "Db" unless other targets are given; each call
    // replaces the rows in the results member, as each test's checks after repeated runs rely on.
    SearchOutcome Run(const SearchRequest& request, std::vector<SearchTarget> targets = {{"Db", "db", true}},
                      const SearchHooks& hooks = {}) {
        return SearchRun(tmp.Path(), targets, request, results, hooks);
    }

    // Classic is the default mode, so most cases only state the query.
    static SearchRequest Query(const std::string& q, SearchMode mode = SearchMode::Classic) {
        SearchRequest r;
        r.Query = q;
        r.Mode = mode;
        return r;
    }

    // "Name@Folder" of every row, in list order.
    std::vector<std::string> HitList() const {
        std::vector<std::string> out;
        for (const auto& row : results.Rows) out.push_back(row.Name + "@" + *row.Folder);
        return out;
    }

    SearchTempFolder tmp;
    ResultList results;
};

using Hits = std::vector<std::string>;

TEST_F(SearchRunTest, ModesAndFirstGroupDecides) {
    WriteDb("db", {"/p/Canon/", "/p/Nikon/", "/docs/"},
            FileLine(0, "a.jpg", 'a', 1, 0) + FileLine(1, "b.jpg", 'a', 1, 0) + FileLine(2, "notes.txt", 'a', 1, 0) +
                FileLine(2, "notes.txt.bak", 'a', 1, 0) + FileLine(2, "Notes.TXT", 'a', 1, 0) +
                FileLine(2, "notes.txt", 'a', 1, 0));
    const struct {
        std::string query;
        SearchMode mode;
        Hits hits;
    } cases[] = {
        // the Nikon file matches the first group's name, fails its folder and is not retried
        {"*.jpg <Canon> // *.jpg <Nikon>", SearchMode::Classic, {"a.jpg@/p/Canon/"}},
        {"*.jpg <nikon>", SearchMode::Classic, {"b.jpg@/p/Nikon/"}},
        {"<CANON>", SearchMode::Full, {"a.jpg@/p/Canon/"}},
        {"*.txt", SearchMode::Classic, {"notes.txt@/docs/", "Notes.TXT@/docs/", "notes.txt@/docs/"}},
        {"*.txt", SearchMode::Full,
         {"notes.txt.bak@/docs/", "notes.txt@/docs/", "Notes.TXT@/docs/", "notes.txt@/docs/"}},
        {"Notes.*", SearchMode::Sensitive, {"Notes.TXT@/docs/"}},
        {"nots txt", SearchMode::Fuzzy,
         {"notes.txt.bak@/docs/", "notes.txt@/docs/", "Notes.TXT@/docs/", "notes.txt@/docs/"}},
        {"a-jpg", SearchMode::Fuzzy, {"a.jpg@/p/Canon/", "b.jpg@/p/Nikon/"}},  // 100 % and 75 %
        {"x<>y", SearchMode::Full, {}},  // an empty folder term never passes
    };
    // The same files serve every case; HitList shows only the last run's rows.
    for (const auto& c : cases) {
        Run(Query(c.query, c.mode));
        EXPECT_EQ(HitList(), c.hits) << "query '" << c.query << "' mode " << static_cast<int>(c.mode);
    }
}

TEST_F(SearchRunTest, FolderTermsUseUnicodeUpperCase) {
    WriteDb("db", {"/m/Système/", "/m/system32/", "/m/other/"},
            FileLine(0, "a", 'a', 1, 0) + FileLine(1, "b", 'f', 0, 0) + FileLine(2, "c", 'a', 1, 0));
    // Upper-casing the folder term reaches the non-ASCII letter, so "<SYSTÈME>" finds "Système"
    // while "system32" is not matched.
    Run(Query("<SYSTÈME>"));
    EXPECT_EQ(HitList(), (Hits{"a@/m/Système/"}));
    Run(Query("<sYsTeM32>"));
    EXPECT_EQ(HitList(), (Hits{"b@/m/system32/"}));
}

// A typed "[/~/]" is a word like any other. No entry name holds a "/", so a group needing it finds
// nothing; as a folder term it is found in a folder path. (It once read as the end of a group: the
// first query then matched every name, the second read past the folder terms.)
TEST_F(SearchRunTest, TypedGroupEndMarkerIsAnOrdinaryWord) {
    WriteDb("db", {"/home/u/", "/home/u/[/~/]/"},
            FileLine(0, "notes.txt", 'a', 1, 1700000000) + FileLine(1, "a.txt", 'a', 1, 1700000000));
    Run(Query("nomatch [/~/]"));
    EXPECT_EQ(HitList(), Hits{});
    Run(Query("nomatch [/~/] <home>"));
    EXPECT_EQ(HitList(), Hits{});
    Run(Query("*.txt <[/~/]>"));
    EXPECT_EQ(HitList(), (Hits{"a.txt@/home/u/[/~/]/"}));
}

TEST_F(SearchRunTest, DateAndSizeFilters) {
    // Local midnight of a fixed day, so the expected hits do not depend on the machine's time
    // zone.
    const std::int64_t day = ToLocalUnixSeconds({2023, 5, 10, 0, 0, 0});
    WriteDb("db", {"/d/"},
            FileLine(0, "before.x", 'a', 0, day - 1) + FileLine(0, "first.x", 'a', 1024, day) +
                FileLine(0, "end.x", 'a', 5 * 1048576, day + 86400 + 86399) +
                FileLine(0, "after.x", 'a', 6 * 1048576, day + 2 * 86400) + FileLine(0, "old.x", 'a', 0, -86400 * 400));
    auto names = [&] {
        std::string s;
        for (const auto& r : results.Rows) s += r.Name + " ";
        return s;
    };
    SearchRequest r = Query("*");
    r.DateFilter = true;
    r.BeginDate = day + 86400 + 3600;  // end day, given after the begin day and with a time of day
    r.EndDate = day;
    Run(r);
    // The swapped bounds are used from the earlier day to the end of the later one, time of day
    // dropped: first.x at midnight and end.x at the last second of the next day pass; before.x one
    // second earlier and after.x one day later fail.
    EXPECT_EQ(names(), "first.x end.x ");

    r = Query("*");
    r.SizeFilter = true;
    // The smaller bound is given as the maximum here too; end.x, at 5 * 1048576 bytes, is kept,
    // while first.x at 1024 bytes and after.x at 6 * 1048576 bytes are not.
    r.MinSize = SizeLimitBytes("5", 2);
    r.MaxSize = SizeLimitBytes("1", 2);
    Run(r);
    EXPECT_EQ(names(), "end.x ");
    // "0" and "" both give 0 bytes, so only entries of size 0 pass: before.x and old.x.
    r.MinSize = SizeLimitBytes("0", 1);
    r.MaxSize = SizeLimitBytes("", 1);
    Run(r);
    EXPECT_EQ(names(), "before.x old.x ");
}

TEST_F(SearchRunTest, ResultRowsAndSortOrder) {
    // The name "a[///]b.pdf" holds the separator; the line with a single separator and the empty
    // line make no row, so Found is 5.
    WriteDb("db", {"/r/"},
            FileLine(0, "zeta.txt", 'a', 0, 1700000000) + FileLine(0, "Sub", 'f', 4096, 1700000000) +
                FileLine(0, "README", 'A', 12, 1700000000) + FileLine(0, "a[///]b.pdf", 'a', 7, 1) +
                FileLine(0, "alpha.TXT", 'a', 3, 2) + "0[///]oneseparator\n" + "\n");
    SearchOutcome out = Run(Query("*"), {{"Title", "db", true}});
    EXPECT_EQ(out.Found, 5);
    EXPECT_FALSE(out.Stopped);
    std::string order;
    for (const auto& row : results.Rows) order += row.Name + " ";
    // zeta.txt comes before alpha.TXT because their extensions are equal with case ignored and the
    // sort keeps the file order.
    EXPECT_EQ(order, "Sub a[///]b.pdf zeta.txt alpha.TXT README ");  // " Folder" first, no extension last
    const ResultRecord& sub = results.Rows[0];
    EXPECT_EQ(*sub.Database, "Title");
    EXPECT_EQ(sub.Kind(), ResultKind::Folder);
    EXPECT_EQ(ResultText(sub, ResultField::Extension), " Folder");
    EXPECT_EQ(ResultText(sub, ResultField::Size), FormatSize(4096));
    EXPECT_EQ(ResultText(sub, ResultField::Modified), FormatDateTime(1700000000));
    EXPECT_EQ(ResultText(sub, ResultField::ModifiedHide), "1700000000");
    // A size of zero is shown as "0 Bytes", not as an empty text.
    EXPECT_EQ(ResultText(results.Rows[2], ResultField::Size), "0 Bytes");
    EXPECT_EQ(results.Rows[4].Kind(), ResultKind::Link);
    EXPECT_EQ(results.Rows[0].Folder.get(), results.Rows[1].Folder.get());  // one string per folder
}

TEST_F(SearchRunTest, StatusesDuplicatesHeaderOnlyAndSkippedDatabase) {
    WriteDb("one", {"/1/"}, FileLine(0, "same.txt", 'a', 1, 0));
    WriteDb("two", {"/2/"}, FileLine(0, "same.txt", 'a', 1, 0) + FileLine(0, "same.txt", 'a', 1, 0));
    WriteDb("empty", {"/e/"}, "");
    WriteDb("busy", {"/b/"}, FileLine(0, "same.txt", 'a', 1, 0));
    // The database named in CurrentRealName is skipped and gets status "01"; its matching entry
    // adds nothing to Found.
    AppRunState().CurrentRealName = "busy";
    std::vector<std::string> codes(5, "?");
    SearchHooks hooks;
    // Codes start as "?" so a database that never receives a status would show it; the unchecked
    // target receives an empty code.
    hooks.Status = [&](std::size_t i, std::string_view code) { codes[i] = code; };
    SearchOutcome out = Run(Query("same.txt"),
                            {{"One", "one", true}, {"Two", "two", true}, {"Off", "off", false},
                             {"Empty", "empty", true}, {"Busy", "busy", true}},
                            hooks);
    // One hit from "one" and both duplicate lines from "two": duplicates are not merged.
    EXPECT_EQ(out.Found, 3);
    EXPECT_EQ(codes, (std::vector<std::string>{"04", "04", "", "04", "01"}));
    EXPECT_FALSE(AppRunState().SearchingActive);
}

TEST_F(SearchRunTest, StopInSecondOfThreeDatabases) {
    std::string many;
    for (int i = 0; i < 50; ++i) many += FileLine(0, "f" + std::to_string(i) + (i % 2 ? ".b" : ".a"), 'a', 1, 0);
    WriteDb("one", {"/1/"}, many);
    WriteDb("two", {"/2/"}, many);
    WriteDb("three", {"/3/"}, many);
    std::vector<std::string> codes(3);
    SearchHooks hooks;
    // With no interval and a clock read per line, the pump runs once at the start and then after
    // every line read.
    hooks.PumpIntervalMs = 0;
    hooks.LinesPerClockRead = 1;
    int pumps = 0;
    bool activeDuringRun = false;
    hooks.Pump = [&] {
        activeDuringRun = AppRunState().SearchingActive;
        // Pump 61 is the start, 50 lines of "one" and the 10th line of "two"; stopping there
        // leaves 9 hits of "two".
        if (++pumps == 1 + 50 + 10) AppRunState().SearchingActive = false;  // start pump, db one, 10 lines of two
    };
    hooks.Status = [&](std::size_t i, std::string_view code) { codes[i] = code; };
    SearchOutcome out = Run(Query("*"), {{"One", "one", true}, {"Two", "two", true}, {"Three", "three", true}}, hooks);
    EXPECT_TRUE(activeDuringRun);
    EXPECT_TRUE(out.Stopped);
    // The stopped database gets "03", and the database never reached gets "01".
    EXPECT_EQ(codes, (std::vector<std::string>{"04", "03", "01"}));
    EXPECT_EQ(out.Found, 50 + 9);
    ASSERT_EQ(results.Size(), 59u);
    // Rows collected before the stop are still sorted by extension.
    EXPECT_EQ(ResultText(results.Rows.front(), ResultField::Extension), ".a");  // sorted by extension
    EXPECT_EQ(ResultText(results.Rows.back(), ResultField::Extension), ".b");
    EXPECT_FALSE(AppRunState().SearchingActive);
}

TEST_F(SearchRunTest, GivesUpDatabaseThatStartsBeingWritten) {
    WriteDb("one", {"/1/"}, FileLine(0, "a", 'a', 1, 0) + FileLine(0, "b", 'a', 1, 0) + FileLine(0, "c", 'a', 1, 0));
    WriteDb("two", {"/2/"}, FileLine(0, "d", 'a', 1, 0));
    std::vector<std::string> codes(2);
    SearchHooks hooks;
    hooks.PumpIntervalMs = 0;
    hooks.LinesPerClockRead = 1;
    int pumps = 0;
    hooks.Pump = [&] {
        // Naming "one" as the database being written during its read gives it up: its rows so far
        // stay, it still ends with "04", and the run goes on to "two" without being stopped.
        if (++pumps == 3) AppRunState().CurrentRealName = "one";  // before line "b" is read
    };
    hooks.Status = [&](std::size_t i, std::string_view code) { codes[i] = code; };
    SearchOutcome out = Run(Query("*"), {{"One", "one", true}, {"Two", "two", true}}, hooks);
    EXPECT_FALSE(out.Stopped);
    EXPECT_EQ(codes, (std::vector<std::string>{"04", "04"}));
    EXPECT_EQ(HitList(), (Hits{"a@/1/", "d@/2/"}));
}

TEST_F(SearchRunTest, ABrokenDatabaseIsMarkedAndSkippedAndTheOthersAreSearched) {
    // Longer than kMaxLineBytes and without a line feed, so the reader must refuse it rather than
    // keep reading.
    const std::string longLine = "0[///]" + std::string(EntryFileReader::kMaxLineBytes + 10, 'x');  // no line feed
    const struct {
        std::string dbt;
        std::function<void(SearchTempFolder&)> damage;  // applied after bad.prt and bad.dbt are written
        std::string expected;                           // part of the message
    } cases[] = {
        {FileLine(0, "ok.a", 'a', 1, 0) + "0[///]bad.a[///]a[///]1[///]noon\n", {}, "line 3"},
        {FileLine(0, "ok.a", 'a', 1, 0) + "x[///]bad.a[///]a[///]1[///]5\n", {}, "line 3"},
        {FileLine(0, "ok.a", 'a', 1, 0) + "0[///]bad.a[///]a[///]1e3[///]5\n", {}, "line 3"},
        {FileLine(0, "ok.a", 'a', 1, 0) + FileLine(7, "bad.a", 'a', 1, 0), {}, "folder number 7"},
        {FileLine(0, "ok.a", 'a', 1, 0) + "0[///]bad.a[///]a\n", {}, "line 3"},
        {FileLine(0, "ok.a", 'a', 1, 0) + longLine, {}, "line 3"},
        {FileLine(0, "ok.a", 'a', 1, 0), [](SearchTempFolder& t) { std::remove((t.Path() + "bad.prt").c_str()); },
         "bad.prt"},
        {FileLine(0, "ok.a", 'a', 1, 0), [](SearchTempFolder& t) { std::remove((t.Path() + "bad.dbt").c_str()); },
         "bad.dbt"},
        // An older version killed between its renames: new folder file, old entry file.
        {FileLine(0, "ok.a", 'a', 1, 0), [](SearchTempFolder& t) { t.Write("bad.dbt.tmp", kHeader); },
         "index this database again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Only the last case writes bad.dbt.tmp, so the one left from an earlier loop pass is
        // removed before the files are rewritten.
        std::remove((tmp.Path() + "bad.dbt.tmp").c_str());
        WriteDb("bad", {"/x/"}, c.dbt);
        if (c.damage) c.damage(tmp);
        // "good" is searched before the broken database and "later" after it, so both sides of a
        // failure are checked.
        WriteDb("good", {"/g/"}, FileLine(0, "z.b", 'a', 1, 0));
        WriteDb("later", {"/l/"}, FileLine(0, "y.c", 'a', 1, 0));
        std::vector<std::string> codes(3);
        SearchHooks hooks;
        hooks.Status = [&](std::size_t i, std::string_view code) { codes[i] = code; };
        SearchOutcome out = Run(Query("*"), {{"Good", "good", true}, {"Bad", "bad", true}, {"Later", "later", true}}, hooks);
        EXPECT_FALSE(AppRunState().SearchingActive);
        EXPECT_FALSE(out.Stopped);
        // The broken database gets "11" while its neighbours still get "04".
        EXPECT_EQ(codes, (std::vector<std::string>{"04", "11", "04"}));
        EXPECT_EQ(*StatusText(codes[1]), "Error: Index Again");
        // The broken database's hits before the damage are dropped with it: its paths cannot be trusted.
        EXPECT_EQ(HitList(), (Hits{"z.b@/g/", "y.c@/l/"}));
        EXPECT_EQ(out.Found, 2);
        ASSERT_EQ(out.Failures.size(), 1u);
        EXPECT_EQ(out.Failures[0].Target, 1u);
        const std::string& message = out.Failures[0].Message;
        // The message starts with the database title in quotes and ": ", then names the file under
        // tmp.Path().
        EXPECT_EQ(message.rfind("\"Bad\": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(tmp.Path() + "bad."), std::string::npos) << message;
        // With a single failure, FailureText gives exactly that failure's message.
        EXPECT_EQ(FailureText(out.Failures), message);
    }
}

TEST_F(SearchRunTest, AFolderFileWaitingForTheCurrentEntryFileIsTheOneRead) {
    // A run was killed after its new entry file became current and before its folder file
    // followed: the old folder file would put the new entries under the wrong folders.
    WriteDb("db", {"/old/"}, FileLine(0, "new.txt", 'a', 1, 0));
    struct stat entry {};
    // The waiting folder file's name is derived from the current entry file's stat data, so it is
    // built only after db.dbt is written.
    ASSERT_EQ(::stat((tmp.Path() + "db.dbt").c_str(), &entry), 0);
    tmp.Write(WaitingFolderFileName("db", entry), "0[///]/new/\n");
    Run(Query("new.txt"));
    EXPECT_EQ(HitList(), (Hits{"new.txt@/new/"}));
}

TEST_F(SearchRunTest, ContentFilterOpensOnlySurvivingFiles) {
    tmp.Write("tree/has.txt", "the secret word");
    tmp.Write("tree/not.txt", "nothing here");
    std::string tree = tmp.Path() + "tree/";
    WriteDb("db", {tree},
            FileLine(0, "has.txt", 'a', 15, 0) + FileLine(0, "not.txt", 'a', 12, 0) +
                FileLine(0, "gone.txt", 'a', 1, 0) + FileLine(0, "tree", 'f', 0, 0) + FileLine(0, "has.md", 'a', 1, 0));
    SearchRequest r = Query("*.txt // tree");
    r.ContentFilter = true;
    r.ContentText = "SECRET";
    std::vector<std::string> shown;
    SearchHooks hooks;
    // Progress gets each path that passes the name groups before its contents are checked, so
    // has.md, which matches neither group, is never shown.
    hooks.Progress = [&](const std::string& path) { shown.push_back(path); };
    Run(r, {{"Db", "db", true}}, hooks);
    EXPECT_EQ(HitList(), (Hits{"has.txt@" + tree}));
    // gone.txt is listed although the file does not exist, and the folder "tree" is listed through
    // the second group; neither holds the text.
    EXPECT_EQ(shown, (std::vector<std::string>{tree + "has.txt", tree + "not.txt", tree + "gone.txt", tree + "tree"}));
    // An empty content text finds no file, so the list ends empty instead of the filter being
    // turned off.
    r.ContentText = "";
    Run(r);
    EXPECT_TRUE(results.Rows.empty());
}

TEST(SearchSizes, SizeLimitBytes) {
    EXPECT_EQ(SizeLimitBytes("3", 0), 3);
    EXPECT_EQ(SizeLimitBytes("", 4), 0);
    // Unit 4 multiplies by 1099511627776; 8388607 of them is the largest count accepted.
    EXPECT_EQ(SizeLimitBytes("8388607", 4), 8388607LL * 1099511627776LL);
    // 8388608 * 1099511627776 is 2 to the 63rd, which does not fit in a signed 64-bit size, so it
    // throws Error.
    EXPECT_THROW(SizeLimitBytes("8388608", 4), Error);
    // Only whole numbers are read, so "1.5" throws, as does the unit number 5.
    EXPECT_THROW(SizeLimitBytes("1.5", 1), Error);
    EXPECT_THROW(SizeLimitBytes("1", 5), Error);
}

}  // namespace
}  // namespace marl
