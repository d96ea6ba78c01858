/*
 * Tests ContentMatches on files written to a temporary folder, with each query first split into
 * terms by ParseContent inside the Matches helper. The table test covers OR groups separated by
 * "//", words that must all appear within one group, case sensitivity and whole words. Other tests
 * cover the encoding guess made by GuessEncoding, matches that span read blocks of
 * kContentBlockSize, and files that cannot be read at all.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SearchTempFolder.h"
#include "search/ContentSearch.h"
#include "search/Query.h"

namespace marl {
namespace {

using testing::SearchTempFolder;

// Leaving both flags false gives case-insensitive substring matching, which is what most rows and
// checks below rely on.
bool Matches(const std::string& path, const std::string& content, bool cs = false, bool ww = false) {
    return ContentMatches(path, ParseContent(content), cs, ww);
}

TEST(ContentSearch, WordsGroupsCaseAndWholeWords) {
    SearchTempFolder tmp;
    // In each row, words within one group must all be present, in any order, so "London Travel"
    // matches "London and then Travel". Whole words need a space on each side, so "the cat." fails
    // on the period and "cat sat" fails because nothing comes before "cat". An empty query matches
    // nothing, and neither does an empty file.
    const struct {
        std::string fileText;
        std::string content;
        bool caseSensitive;
        bool wholeWords;
        bool expected;
    } cases[] = {
        {"Country roads", "Country // Database", false, false, true},
        {"a Database here", "Country // Database", false, false, true},
        {"neither", "Country // Database", false, false, false},
        {"London and then Travel", "London Travel", false, false, true},
        {"London only", "London Travel", false, false, false},
        {"only Travel // London", "Paris // London Travel", false, false, true},
        {"the cat sat", "cat", false, true, true},
        {"concatenate", "cat", false, true, false},
        {"the cat.\n", "cat", false, true, false},
        {"cat sat", "cat", false, true, false},
        {"README", "readme", false, false, true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", false, false, false},  // no Unicode folding
        {"hello", "Hello", true, false, false},
        {"Hello", "Hello", true, false, true},
        {"HELLO", "Hello", false, false, true},
        {"anything", "", false, false, false},
        {"", "x", false, false, false},
    };
    // The counter gives every row its own file, f0.txt, f1.txt and so on, so an earlier row's text
    // never leaks into a later one.
    int n = 0;
    for (const auto& c : cases) {
        std::string path = tmp.Write("f" + std::to_string(n++) + ".txt", c.fileText);
        EXPECT_EQ(Matches(path, c.content, c.caseSensitive, c.wholeWords), c.expected)
            << "file '" << c.fileText << "' content '" << c.content << "' cs " << c.caseSensitive << " ww "
            << c.wholeWords;
    }
}

TEST(ContentSearch, SecondAttemptInGuessedEncoding) {
    SearchTempFolder tmp;
    // The same ASCII sentence is built twice after a byte-order mark: once with a zero byte after
    // each character (little-endian) and once with it before (big-endian).
    std::string utf16le("\xff\xfe", 2);
    std::string utf16be("\xfe\xff", 2);
    for (char ch : std::string("Say Hello there")) {
        utf16le += ch;
        utf16le += '\0';
        utf16be += '\0';
        utf16be += ch;
    }
    std::string le = tmp.Write("le.txt", utf16le);
    std::string be = tmp.Write("be.txt", utf16be);
    std::string latin1 = tmp.Write("latin1.txt", "un caf\xe9 noir");  // ISO-8859-1 "café"
    std::string bomUtf8 = tmp.Write("bom.txt", "\xef\xbb\xbf" "caf\xc3\xa9");

    // These pass only because a miss on the raw bytes is retried with the query converted to the
    // guessed encoding. Case rules and the spaces that whole words need still apply after the
    // conversion.
    EXPECT_TRUE(Matches(le, "hello"));
    EXPECT_TRUE(Matches(le, "Hello", true));
    EXPECT_FALSE(Matches(le, "hello", true));
    EXPECT_TRUE(Matches(le, "hello", false, true));  // " hello " converted too
    EXPECT_FALSE(Matches(le, "goodbye"));
    EXPECT_TRUE(Matches(be, "hello"));
    EXPECT_TRUE(Matches(latin1, "caf\xc3\xa9"));
    EXPECT_TRUE(Matches(latin1, "CAF\xc3\xa9"));
    EXPECT_FALSE(Matches(latin1, "caf\xc3\xa8"));
    EXPECT_TRUE(Matches(bomUtf8, "caf\xc3\xa9"));
    // A character ISO-8859-1 lacks cannot be converted; the word is simply not found.
    EXPECT_FALSE(Matches(latin1, "caf\xe2\x82\xac"));
}

// When truncated is set, the head is only a sample, so an incomplete sequence at its end is blamed
// on the cut and UTF-8 is kept. In a whole file the same bytes force Latin-1, as do overlong and
// surrogate forms. Empty input gives UTF-8.
TEST(ContentSearch, GuessEncodingTable) {
    const struct {
        std::string head;
        bool truncated;
        std::string expected;
    } cases[] = {
        {"", false, kEncodingUtf8},
        {"plain ascii", false, kEncodingUtf8},
        {"caf\xc3\xa9", false, kEncodingUtf8},
        {"\xef\xbb\xbf" "x", false, kEncodingUtf8},
        {std::string("\xff\xfeh\0", 4), false, kEncodingUtf16Le},
        {std::string("\xfe\xff\0h", 4), false, kEncodingUtf16Be},
        {"caf\xe9", false, kEncodingLatin1},
        {"caf\xc3", false, kEncodingLatin1},  // the file really ends inside a sequence
        {"caf\xc3", true, kEncodingUtf8},     // only the sample was cut there
        {"\xc0\xaf", false, kEncodingLatin1},  // overlong
        {"\xed\xa0\x80", false, kEncodingLatin1},  // surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuessEncoding(c.head, c.truncated), c.expected) << "head of " << c.head.size() << " bytes";
    }
}

TEST(ContentSearch, CoversWholeFileAcrossBlocks) {
    SearchTempFolder tmp;
    // "needle" straddles the first block boundary; "tail" sits in the third block.
    std::string text(kContentBlockSize - 3, 'x');
    text += "needle";
    text += std::string(kContentBlockSize + 10, 'y');
    text += " tail ";
    std::string path = tmp.Write("big.txt", text);
    EXPECT_TRUE(Matches(path, "needle"));
    EXPECT_TRUE(Matches(path, "NEEDLE"));
    // Words of one group may lie in different blocks and appear in the file in either order.
    EXPECT_TRUE(Matches(path, "tail needle"));
    EXPECT_TRUE(Matches(path, "tail", false, true));
    EXPECT_FALSE(Matches(path, "needle tail absent"));
}

TEST(ContentSearch, MissingFoldersLinksAndLocks) {
    SearchTempFolder tmp;
    std::string file = tmp.Write("a.txt", "hello world");
    std::filesystem::create_directory(tmp.Path() + "dir");
    std::filesystem::create_symlink(file, tmp.Path() + "link.txt");
    std::filesystem::create_symlink(tmp.Path() + "gone.txt", tmp.Path() + "broken.txt");

    EXPECT_FALSE(Matches(tmp.Path() + "missing.txt", "hello"));
    EXPECT_FALSE(Matches(tmp.Path() + "dir", "hello"));
    // A link to a file is followed. A broken link, a folder or a missing path gives false, not an
    // error.
    EXPECT_TRUE(Matches(tmp.Path() + "link.txt", "hello"));
    EXPECT_FALSE(Matches(tmp.Path() + "broken.txt", "hello"));

    // Another open file description holding an exclusive lock keeps the file out; the shared
    // lock of the test is released afterwards, so an exclusive lock can be taken again.
    int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // The match fails while holder has the exclusive lock, then succeeds once the lock is
    // released.
    EXPECT_FALSE(Matches(file, "hello"));
    ASSERT_EQ(::flock(holder, LOCK_UN), 0);
    EXPECT_TRUE(Matches(file, "hello"));
    // This succeeds only if ContentMatches gave up the shared lock it took.
    EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ::close(holder);

    if (::geteuid() != 0) {  // root reads everything
        // With every permission removed, opening the file fails and the match reads false.
        std::filesystem::permissions(file, std::filesystem::perms::none);
        EXPECT_FALSE(Matches(file, "hello"));
    }
}

}  // namespace
}  // namespace marl
