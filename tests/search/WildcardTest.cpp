/*
 * Exercises the name-matching building blocks of search. A table fixes MatchWildcard's handling of
 * stars, alternatives, escapes and ASCII-only case folding, and FoldAscii is checked for all 256
 * bytes. Seeded random inputs require NameMatcher and FindLiteral to agree with MatchWildcard and
 * with a byte-by-byte search. Fixed cases cover first-matching query groups, UnicodeUpper, and the
 * earliest hit among several literals in LiteralScan.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/LiteralScan.h"
#include "search/NameMatcher.h"
#include "search/Query.h"
#include "search/UnicodeCase.h"
#include "search/Wildcard.h"

namespace marl {
namespace {

// One row holds the pattern, the text, whether case matters, and whether the whole text should
// match.
struct MatchCase {
    std::string pattern;
    std::string text;
    bool caseSensitive;
    bool expected;
};

TEST(Wildcard, MatchesTable) {
    // As the rows show, "|" splits the pattern into alternatives and the whole text must match one
    // of them, so an empty alternative matches only empty text. "?" takes exactly one byte. A
    // backslash makes the next byte literal. A backslash before an ordinary byte, or at the end of
    // the pattern, stays a literal backslash.
    const MatchCase cases[] = {
        // empty pattern and empty alternatives
        {"", "", false, true},
        {"", "a", false, false},
        {"a||b", "", false, true},
        {"a|", "", false, true},
        {"a|", "b", false, false},
        // stars
        {"*", "", false, true},
        {"*", "anything at all", false, true},
        {"**", "", false, true},
        {"**", "abc", false, true},
        {"abc*", "abc", false, true},
        {"*abc", "xxabc", false, true},
        {"*abc", "abcx", false, false},
        {"a*b*c", "aXbYc", false, true},
        {"a*b*c", "abc", false, true},
        {"a*b*c", "acb", false, false},
        {"*?is???t*", "This is a test", false, true},
        {"*a*", "xb", false, false},
        {"*?", "", false, false},
        {"*a*a", "banana", false, true},
        {"*aab", "aaaab", false, true},
        // alternatives
        {"abc|xyz", "xyz", false, true},
        {"abc|xyz", "abc", false, true},
        {"abc|xyz", "abcxyz", false, false},
        {"abc|xyz", "ab", false, false},
        {"*.txt|*.doc", "a.doc", false, true},
        {"*.txt|*.doc", "b.txt", false, true},
        {"*a|b*", "xa", false, true},
        {"*a|b*", "bx", false, true},
        {"*a|b*", "a|b", false, false},
        // escapes
        {"a\\|b", "a|b", false, true},
        {"a\\|b", "a", false, false},
        {"a\\|b", "b", false, false},
        {"\\*", "*", false, true},
        {"\\*", "x", false, false},
        {"\\?", "?", false, true},
        {"\\?", "x", false, false},
        {"\\\\", "\\", false, true},
        {"\\a", "\\a", false, true},
        {"\\a", "a", false, false},
        {"ab\\", "ab\\", false, true},
        {"ab\\", "ab", false, false},
        {"*\\*", "star*", false, true},
        {"*\\*", "star", false, false},
        {"a\\\\|b", "b", false, true},  // escaped backslash, then a real separator
        // bytes, not characters
        {"?", "\xc3\xa9", false, false},
        {"??", "\xc3\xa9", false, true},
        // case folding is ASCII only
        {"README.*", "readme.md", false, true},
        {"README.*", "ReadMe.MD", false, true},
        {"\xc3\x89*", "\xc3\xa9" "cole", false, false},
        {"Program.*", "program.txt", true, false},
        {"Program.*", "Program.txt", true, true},
        {"*REPORT*", "annual-report.pdf", false, true},
        {"*REPORT*", "annual-report.pdf", true, false},
    };
    for (const auto& c : cases) {
        // When case does not matter, only ASCII letters are folded, so two-byte letters that
        // differ in case never match.
        EXPECT_EQ(MatchWildcard(c.pattern, c.text, c.caseSensitive), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "' caseSensitive " << c.caseSensitive;
    }
}

TEST(Wildcard, LeavesNonAsciiBytesAndFoldsOnlyLetters) {
    // Walks every byte value. Only 'A'..'Z' map to their lower-case form, 32 higher; every other
    // byte, including those from 128 up, maps to itself.
    for (int b = 0; b < 256; ++b) {
        auto u = static_cast<unsigned char>(b);
        unsigned char expected = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : u;
        EXPECT_EQ(FoldAscii(u), expected) << "byte " << b;
    }
    // "@" (0x40) and "[" (0x5B) sit next to the letters and must stay distinct from "`" and "{".
    EXPECT_FALSE(MatchWildcard("@", "`", false));
    EXPECT_FALSE(MatchWildcard("[", "{", false));
}

}  // namespace
}  // namespace marl

namespace marl {
namespace {

// The search run's prepared matcher takes shortcuts for common term shapes; it must answer
// exactly like MatchWildcard for every pattern, in both case modes.
TEST(NameMatcher, AgreesWithMatchWildcard) {
    // Patterns of up to six bytes and names of up to eight keep the space small, so both the
    // shortcut paths and the general paths are hit often.
    std::mt19937 rng(11);
    auto randomText = [&](const std::string& alphabet, std::size_t maxLen) {
        std::string s(rng() % (maxLen + 1), ' ');
        for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds leave out "?" and "|", giving more plain star-and-literal patterns. Even
        // rounds add single-byte wildcards and alternatives.
        std::string pattern = randomText(i % 2 ? "aB*.\\" : "aB*?.\\|", 6);
        std::string name = randomText("abAB.\\*", 8);
        for (SearchMode mode : {SearchMode::Classic, SearchMode::Sensitive}) {
            // kGroupEnd closes the only group, so a match returns group 0 and any other result
            // counts as no match.
            NameMatcher matcher({pattern, std::string(kGroupEnd)}, mode);
            bool expected = MatchWildcard(pattern, name, mode == SearchMode::Sensitive);
            ASSERT_EQ(matcher.MatchingGroup(name) == 0, expected)
                << "pattern '" << pattern << "' name '" << name << "' mode " << static_cast<int>(mode);
        }
    }
}

TEST(NameMatcher, FirstMatchingGroupAndAndTerms) {
    // "//" separates groups. MatchingGroup returns the first group whose terms all match, so
    // "x.JPG" stops at group 0 even though the final "*" would also take it.
    NameMatcher m(ParseQuery("*.jpg // report 2023 // *", SearchMode::Full).NameTerms, SearchMode::Full);
    EXPECT_EQ(m.MatchingGroup("x.JPG"), 0);
    // In Full mode "report 2023" is two terms that must both occur, in any case. "Report-2023.pdf"
    // therefore matches group 1, while "report.pdf" falls through to "*".
    EXPECT_EQ(m.MatchingGroup("Report-2023.pdf"), 1);
    EXPECT_EQ(m.MatchingGroup("report.pdf"), 2);
    NameMatcher fuzzy(ParseQuery("rpgoram fioels // zzz", SearchMode::Fuzzy).NameTerms, SearchMode::Fuzzy);
    EXPECT_EQ(fuzzy.MatchingGroup("Program Files"), 0);
    // "zz" against "zzz" is one edit over three bytes, about 67 %, which is enough for the second
    // group. -1 means no group matched.
    EXPECT_EQ(fuzzy.MatchingGroup("zz"), 1);
    EXPECT_EQ(fuzzy.MatchingGroup("unrelated"), -1);
}

TEST(UnicodeCase, UpperTable) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"system32", "SYSTEM32"},
        {"/m/Syst\xc3\xa8me/", "/M/SYST\xc3\x88ME/"},          // è -> È
        {"\xd0\xbf\xd1\x80\xd0\xb8", "\xd0\x9f\xd0\xa0\xd0\x98"},  // при -> ПРИ
        {"stra\xc3\x9f" "e", "STRA\xc3\x9f" "E"},             // ß has no single upper case letter
        {"bad\xff\xc3", "BAD\xff\xc3"},                        // invalid bytes stay
    };
    // Unlike FoldAscii, UnicodeUpper also converts multi-byte letters. It keeps letters that have
    // no single upper-case form and passes invalid bytes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(UnicodeUpper(c.in), c.out) << "text '" << c.in << "'";
}

}  // namespace
}  // namespace marl

namespace marl {
namespace {

// This reference search folds only the haystack bytes, so in case-insensitive mode the needle must
// already be lower-case. It returns npos when `from` leaves no room for the needle.
std::size_t NaiveFind(std::string_view hay, std::string_view needle, bool caseSensitive, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < needle.size() && all; ++k) {
            auto h = static_cast<unsigned char>(hay[i + k]);
            all = (caseSensitive ? h : FoldAscii(h)) == static_cast<unsigned char>(needle[k]);
        }
        if (all) return i;
    }
    return std::string_view::npos;
}

// The vectorised literal search must find exactly the first occurrence a byte-by-byte search
// finds, whatever the alignment, length and letters (bytes such as "@" and "`" differ from
// letters only in bit 0x20).
TEST(LiteralScan, AgreesWithNaiveSearch) {
    std::mt19937 rng(5);
    const std::string alphabet = "aAbB@`.[]\xc3\xa9\x41\x61\n";
    for (int i = 0; i < 4000; ++i) {
        // Haystacks of 0 to 199 bytes, needles of 1 to 4 bytes and a random start position vary
        // alignment and length.
        std::string hay(rng() % 200, ' ');
        for (char& ch : hay) ch = alphabet[rng() % alphabet.size()];
        std::string needle(1 + rng() % 4, ' ');
        for (char& ch : needle) ch = alphabet[rng() % alphabet.size()];
        bool caseSensitive = rng() % 2 == 0;
        if (!caseSensitive) {
            // In case-insensitive mode the needle is passed already folded, which is what
            // NaiveFind expects.
            for (char& ch : needle) ch = static_cast<char>(FoldAscii(static_cast<unsigned char>(ch)));
        }
        // `from` may equal hay.size(); there both searches must report npos.
        std::size_t from = hay.empty() ? 0 : rng() % (hay.size() + 1);
        ASSERT_EQ(FindLiteral(hay, needle, caseSensitive, from), NaiveFind(hay, needle, caseSensitive, from))
            << "hay size " << hay.size() << " needle '" << needle << "' from " << from << " cs " << caseSensitive;
    }
}

TEST(LiteralScan, EarliestOfSeveralLiterals) {
    std::string block = "0[///]x.TXT[///]a\n0[///]report.pdf[///]a\n0[///]y.txt[///]a\n";
    // The literals are given in lower case and matched without regard to case. Reset points the
    // scan at the block. Next(pos) returns the earliest start at or after pos of any literal, so
    // ".TXT" comes first even though ".pdf" is listed first.
    LiteralScan scan({".pdf", ".txt"}, false);
    scan.Reset(block);
    std::size_t first = scan.Next(0);
    EXPECT_EQ(first, block.find(".TXT"));
    std::size_t second = scan.Next(first + 1);
    EXPECT_EQ(second, block.find(".pdf"));
    EXPECT_EQ(scan.Next(second + 1), block.find(".txt"));
    // Past the last literal, Next returns npos.
    EXPECT_EQ(scan.Next(block.find(".txt") + 1), std::string_view::npos);
}

}  // namespace
}  // namespace marl
