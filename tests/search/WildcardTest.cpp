#include <gtest/gtest.h>

#include <string>

#include "search/Wildcard.h"

namespace marl {
namespace {

struct MatchCase {
    std::string pattern;
    std::string text;
    bool caseSensitive;
    bool expected;
};

TEST(Wildcard, MatchesTable) {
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
        EXPECT_EQ(MatchWildcard(c.pattern, c.text, c.caseSensitive), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "' caseSensitive " << c.caseSensitive;
    }
}

TEST(Wildcard, LeavesNonAsciiBytesAndFoldsOnlyLetters) {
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
