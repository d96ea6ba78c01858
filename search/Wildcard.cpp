/*
 * Matches byte strings against wildcard patterns. MatchWildcard picks a byte comparator once,
 * either exact or ASCII-folded. MatchAll splits the pattern at unescaped "|" and tries each
 * alternative against the whole text with MatchAlternative. MatchAlternative scans greedily and
 * backtracks only to the latest star, retrying it with one more swallowed byte each time.
 */
#include "search/Wildcard.h"

#include <array>
#include <cstddef>

namespace marl {

namespace {

// Maps A-Z to a-z and leaves every other byte as it is, so both sides fold the same way.
constexpr const std::array<unsigned char, 256>& kFold = detail::kFoldTable;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsEscapable(char c) { return c == '*' || c == '?' || c == '\\' || c == '|'; }

// Identity or ASCII folding, chosen once per call so the inner loop has no branch on it.
struct SameByte {
    bool operator()(char a, char b) const { return a == b; }
};
struct FoldedByte {
    bool operator()(char a, char b) const {
        return kFold[static_cast<unsigned char>(a)] == kFold[static_cast<unsigned char>(b)];
    }
};

// Matches one alternative (pattern bytes [0, pat.size())) against the whole text, remembering
// only the most recent star.
template <class Eq>
bool MatchAlternative(std::string_view pat, std::string_view text, Eq eq) {
    const std::size_t pend = pat.size();
    const std::size_t tend = text.size();
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = kNone;
    // The text position the current star will start from on its next retry.
    std::size_t retry = tend;
    while (p < pend || t < tend) {
        if (p < pend && pat[p] == '*') {
            while (p < pend && pat[p] == '*') ++p;
            starP = p;
            // The star first matches nothing; each mismatch later lets it take one more byte. For
            // "a*c" on "abc", "c" first fails on "b", then the retry puts t at 2 and "c" matches.
            retry = t + 1;
            continue;
        }
        if (p < pend && t < tend) {
            if (pat[p] == '?') {
                ++p;
                ++t;
                continue;
            }
            char lit = pat[p];
            std::size_t len = 1;
            // A backslash at the end, or before any other byte, is a literal backslash, so "a\b"
            // matches the text "a\b".
            if (lit == '\\' && p + 1 < pend && IsEscapable(pat[p + 1])) {
                lit = pat[p + 1];
                len = 2;
            }
            if (eq(lit, text[t])) {
                p += len;
                ++t;
                continue;
            }
        }
        // Mismatch: let the last star swallow one more byte.
        if (starP == kNone) return false;
        // A star ending the alternative matches whatever text is left.
        if (starP == pend) return true;
        p = starP;
        t = retry;
        ++retry;
        // The star has swallowed all the text, so the rest of the pattern cannot match.
        if (t >= tend) return false;
    }
    return true;
}

template <class Eq>
bool MatchAll(std::string_view pattern, std::string_view text, Eq eq) {
    std::size_t begin = 0;
    std::size_t i = 0;
    const std::size_t n = pattern.size();
    while (true) {
        if (i == n || pattern[i] == '|') {
            // An empty alternative, as in "a|", matches only empty text.
            if (MatchAlternative(pattern.substr(begin, i - begin), text, eq)) return true;
            if (i == n) return false;
            begin = ++i;
            continue;
        }
        // An escaped pair is skipped whole, so "\|" never splits alternatives.
        i += (pattern[i] == '\\' && i + 1 < n && IsEscapable(pattern[i + 1])) ? std::size_t{2} : std::size_t{1};
    }
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view text, bool caseSensitive) {
    return caseSensitive ? MatchAll(pattern, text, SameByte{}) : MatchAll(pattern, text, FoldedByte{});
}

}  // namespace marl
