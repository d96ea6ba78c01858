/*
 * Tests how a ResultRecord becomes column text (ResultText), how its extension is found, how two
 * records compare by column, and how ResultList::Sort orders rows. Rows are built by one helper
 * with default folder and database titles. The sort tests check stability in both directions, that
 * a large sort calls its pump, and that the keyed sorts order exactly as a stable sort using
 * CompareResults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <memory>
#include <string>

#include "search/ResultRecord.h"
#include "settings/UiText.h"

namespace marl {
namespace {

// Folder and Database are held as shared const strings, as search results hold them; unless given,
// the folder is "/f/" and the database title "Db".
ResultRecord Row(std::string name, char type, std::int64_t size = 0, std::int64_t time = 0,
                 std::string folder = "/f/", std::string db = "Db") {
    ResultRecord r;
    r.Name = std::move(name);
    r.TypeLetter = type;
    r.Size = size;
    r.Modified = time;
    r.Folder = std::make_shared<const std::string>(std::move(folder));
    r.Database = std::make_shared<const std::string>(std::move(db));
    return r;
}

TEST(ResultRecord, DisplayTexts) {
    ResetLang();
    LocaleFormats en;
    ResultRecord file = Row("a.tar.gz", 'a', 2048, 1700000000, "/home/u/", "Home");
    // The index column is empty until Index is set; at 42 it shows "42".
    EXPECT_EQ(ResultText(file, ResultField::Index, en), "");
    EXPECT_EQ(ResultText(file, ResultField::Name, en), "a.tar.gz");
    EXPECT_EQ(ResultText(file, ResultField::Folder, en), "/home/u/");
    // Only the part from the last dot is the extension: ".gz", not ".tar.gz".
    EXPECT_EQ(ResultText(file, ResultField::Extension, en), ".gz");
    EXPECT_EQ(ResultText(file, ResultField::Size, en), FormatSize(2048, en));
    EXPECT_EQ(ResultText(file, ResultField::Modified, en), FormatDateTime(1700000000, en));
    EXPECT_EQ(ResultText(file, ResultField::Database, en), "Home");
    // The hidden columns give raw values (size in digits, time in seconds) instead of the
    // formatted text of the visible columns.
    EXPECT_EQ(ResultText(file, ResultField::SizeHide, en), "2048");
    EXPECT_EQ(ResultText(file, ResultField::ExtensionHide, en), ".gz");
    EXPECT_EQ(ResultText(file, ResultField::TypeFile, en), "a");
    EXPECT_EQ(ResultText(file, ResultField::ModifiedHide, en), "1700000000");
    // Column 11 is past every known field and gives an empty text instead of failing.
    EXPECT_EQ(ResultText(file, 11, en), "");
    EXPECT_EQ(file.FullPath(), "/home/u/a.tar.gz");

    ResultRecord folder = Row("docs", 'f');
    // A folder's extension is " Folder" with a leading blank; the blank (0x20) sorts before '.'
    // (0x2E), which puts folders first in an extension sort.
    EXPECT_EQ(ResultText(folder, ResultField::Extension, en), " Folder");
    EXPECT_EQ(ResultText(folder, ResultField::ExtensionHide, en), " Folder");
    EXPECT_EQ(ResultText(folder, ResultField::Size, en), "0 Bytes");
    ResultRecord plain = Row("README", 'A');
    // A name without extension shows nothing but gets ".~~~" as its hidden key; '~' (0x7E) sorts
    // after letters and digits, which puts such names last.
    EXPECT_EQ(ResultText(plain, ResultField::ExtensionHide, en), ".~~~");
    plain.Index = 42;
    EXPECT_EQ(ResultText(plain, ResultField::Index, en), "42");

    // The type letter decides the kind: 'f' is a folder, 'a' a file, and both 'A' and 'F' are
    // links.
    EXPECT_EQ(Row("x", 'f').Kind(), ResultKind::Folder);
    EXPECT_EQ(Row("x", 'a').Kind(), ResultKind::File);
    EXPECT_EQ(Row("x", 'A').Kind(), ResultKind::Link);
    EXPECT_EQ(Row("x", 'F').Kind(), ResultKind::Link);
}

// A leading dot alone (".bashrc") gives no extension, while a trailing dot ("a.", "..") gives ".".
TEST(ResultRecord, NameExtensionTable) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"a.tar.gz", ".gz"}, {".bashrc", ""}, {"README", ""}, {"a.", "."},
        {"x.d\\ir.txt", ".txt"}, {"..", "."}, {"", ""},
        // A backslash is an ordinary byte of a Linux name: the extension still runs to the end.
        {"odd.b\\c", ".b\\c"}, {"a\\b.c", ".c"}, {"trail.\\", ".\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameExtension(c.name), c.ext) << "name '" << c.name << "'";
    // The sort key follows: such a name sorts by its extension, not with the names that have none.
    EXPECT_EQ(ResultText(Row("odd.b\\c", 'a'), ResultField::ExtensionHide, LocaleFormats{}), ".b\\c");
}

TEST(ResultRecord, CompareByColumn) {
    ResetLang();
    ResultRecord a = Row("apple.TXT", 'a', 9, 200, "/B/", "x");
    ResultRecord b = Row("Banana.pdf", 'a', 10, 100, "/a/", "Y");
    ResultRecord dir = Row("zdir", 'f');
    ResultRecord none = Row("Makefile", 'a');
    EXPECT_EQ(CompareResults(a, b, ResultField::Name), -1);   // case ignored
    // "/B/" against "/a/" gives 1 because letter case is ignored; by raw bytes 'B' would come
    // first.
    EXPECT_EQ(CompareResults(a, b, ResultField::Folder), 1);
    EXPECT_EQ(CompareResults(a, b, ResultField::Extension), 1);  // ".TXT" after ".pdf"
    EXPECT_EQ(CompareResults(a, b, ResultField::Size), -1);      // 9 before 10
    EXPECT_EQ(CompareResults(a, b, ResultField::Modified), 1);
    // "x" against "Y" gives -1, again with case ignored.
    EXPECT_EQ(CompareResults(a, b, ResultField::Database), -1);
    EXPECT_EQ(CompareResults(dir, a, ResultField::Extension), -1);  // " Folder" first
    EXPECT_EQ(CompareResults(none, a, ResultField::Extension), 1);  // ".~~~" last
    // These columns give no ordering, so every pair compares equal and a sort by them keeps the
    // rows as they are.
    for (int col : {0, 7, 8, 9, 10}) EXPECT_EQ(CompareResults(a, b, col), 0) << "column " << col;
    EXPECT_EQ(CompareTextIgnoreAsciiCase("ab", "abc"), -1);
    // The first byte 0xC3 is above 'z' (0x7A) when compared unsigned, so the result is positive.
    EXPECT_GT(CompareTextIgnoreAsciiCase("\xc3\xa9", "z"), 0);  // bytes above 0x7F compare unsigned
    // Only ASCII letters are folded: these two differ in their second byte (0x89, 0xA9) and stay
    // unequal.
    EXPECT_NE(CompareTextIgnoreAsciiCase("\xc3\x89", "\xc3\xa9"), 0);

    ResultList list;
    list.Rows = {none, a, dir, b, Row("c.pdf", 'a')};
    list.Sort(ResultField::Extension);
    std::string order;
    for (const auto& r : list.Rows) order += r.Name + " ";
    // Ascending by extension: " Folder", then the two ".pdf" rows in their list order, ".TXT", and
    // ".~~~" last.
    EXPECT_EQ(order, "zdir Banana.pdf c.pdf apple.TXT Makefile ");  // stable among equal keys
    list.Sort(ResultField::Extension, false);
    order.clear();
    for (const auto& r : list.Rows) order += r.Name + " ";
    // Descending reverses the keys but not the ties: Banana.pdf still comes before c.pdf.
    EXPECT_EQ(order, "Makefile apple.TXT Banana.pdf c.pdf zdir ");

    auto sorted = [&](int column, bool ascending) {
        // The rows are rebuilt on each call so every sort starts from the order m, B, a, C.
        list.Rows = {Row("m", 'a', 10, 5), Row("B", 'a', 9, 7), Row("a", 'a', 10, 5), Row("C", 'a', 100, 1)};
        list.Sort(column, ascending);
        std::string s;
        for (const auto& r : list.Rows) s += r.Name;
        return s;
    };
    // Sizes 10, 9, 10, 100: ascending gives B (9), then m and a (both 10, in their first order),
    // then C (100).
    EXPECT_EQ(sorted(ResultField::Size, true), "BmaC");  // numeric; equal sizes keep their order
    EXPECT_EQ(sorted(ResultField::Size, false), "CmaB");
    // Times 5, 7, 5, 1: ascending gives C (1), m and a (both 5), then B (7).
    EXPECT_EQ(sorted(ResultField::Modified, true), "CmaB");
    EXPECT_EQ(sorted(ResultField::Name, true), "aBCm");
    EXPECT_EQ(sorted(ResultField::Name, false), "mCBa");
    EXPECT_EQ(sorted(ResultField::TypeFile, true), "mBaC");  // no ordering: unchanged

    // Titles that differ only in letter case are equal keys and keep their order.
    list.Rows = {Row("1", 'a', 0, 0, "/f/", "b"), Row("2", 'a', 0, 0, "/f/", "A"), Row("3", 'a', 0, 0, "/f/", "a"),
                 Row("4", 'a', 0, 0, "/f/", "B"), Row("5", 'a', 0, 0, "/f/", "\xc3\xa9")};
    // "A" and "a" are equal and keep rows 2 then 3, "b" and "B" keep 1 then 4, and the 0xC3 byte
    // sorts last: 23145.
    list.Sort(ResultField::Database);
    order.clear();
    for (const auto& r : list.Rows) order += r.Name;
    EXPECT_EQ(order, "23145");
    // Descending puts row 5 first, then the b/B tie as 1 then 4, then the A/a tie as 2 then 3:
    // 51423.
    list.Sort(ResultField::Database, false);
    order.clear();
    for (const auto& r : list.Rows) order += r.Name;
    EXPECT_EQ(order, "51423");
}

// A large sort calls its pump between its phases and while it moves rows, and still orders
// the rows, ties in their previous order.
TEST(ResultRecord, LargeSortPumpsAndStaysStable) {
    ResetLang();
    const char* const names[] = {"a.txt", "b", "c.jpg", "d.TXT", "e.pdf", "dir"};
    ResultList list;
    for (int i = 0; i < 200000; ++i) {
        // Since 7 is 1 more than 6, k equals i % 6, so the names cycle through the six endings,
        // and each sixth row is a folder.
        const int k = (i * 7) % 6;
        list.Rows.push_back(Row(std::to_string(i) + names[k], k == 5 ? 'f' : 'a', i));  // size = position
    }
    // The descending sort starts from the ascending result, so stability is checked on input that
    // is already ordered.
    for (bool ascending : {true, false}) {
        int pumps = 0;
        list.Sort(ResultField::Extension, ascending, [&] { ++pumps; });
        EXPECT_GE(pumps, 4 + 1);  // start, three phase ends, and far more than 65,536 rows moved
        for (size_t i = 1; i < list.Rows.size(); ++i) {
            const ResultRecord& a = list.Rows[i - 1];
            const ResultRecord& b = list.Rows[i];
            const int c = CompareResults(a, b, ResultField::Extension);
            ASSERT_LE(ascending ? c : -c, 0) << i;
            // Equal keys must keep rising sizes; size is the first position, so this holds only if
            // both sorts are stable.
            if (c == 0) {
                ASSERT_LT(a.Size, b.Size) << i;
            }
        }
    }
}

// The sorts by precomputed keys order exactly as a stable sort by CompareResults: names that
// share their first eight folded bytes, differ only in letter case, or are prefixes of others.
TEST(ResultRecord, KeyedSortsMatchTheComparison) {
    ResetLang();
    std::mt19937 rng(11);
    // The parts include an empty string, case variants and a byte above 0x7F, so many names are
    // prefixes of others or differ only in case.
    const std::vector<std::string> parts = {"report", "REPORT", "Report_2023", "a", "B", "\xc3\xa9", "", "~", "0"};
    std::vector<ResultRecord> rows;
    for (int i = 0; i < 5000; ++i) {
        std::string name = parts[rng() % parts.size()] + parts[rng() % parts.size()] + parts[rng() % parts.size()];
        // Sizes 0 to 49 and times 0 to 6 across 5000 rows give many equal keys, which exercises
        // tie order.
        rows.push_back(Row(name, 'a', static_cast<std::int64_t>(rng() % 50), static_cast<std::int64_t>(rng() % 7)));
    }
    for (int column : {ResultField::Name, ResultField::Size, ResultField::Modified}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE("column " + std::to_string(column) + (ascending ? " ascending" : " descending"));
            std::vector<ResultRecord> expected = rows;
            // Descending compares b with a instead of negating the result, so ties keep their
            // first order as ResultList::Sort keeps them.
            std::stable_sort(expected.begin(), expected.end(), [&](const ResultRecord& a, const ResultRecord& b) {
                return ascending ? CompareResults(a, b, column) < 0 : CompareResults(b, a, column) < 0;
            });
            ResultList list;
            list.Rows = rows;
            list.Sort(column, ascending);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(list.Rows[i].Name + "/" + std::to_string(list.Rows[i].Size) + "/" +
                              std::to_string(list.Rows[i].Modified),
                          expected[i].Name + "/" + std::to_string(expected[i].Size) + "/" +
                              std::to_string(expected[i].Modified))
                    << i;
            }
        }
    }
}

}  // namespace
}  // namespace marl
