#pragma once
// Wildcard patterns over byte strings: "*" any run of bytes, "?" exactly one byte, "\" escapes
// one of "*?\|", "|" separates alternatives. The match is anchored at both ends.

#include <array>
#include <cstddef>
#include <string_view>

namespace marl {

// True when at least one alternative of `pattern` matches the whole of `text`. Without case
// sensitivity only the ASCII letters A-Z are folded; every other byte compares as is.
// Allocates nothing; cost per alternative is bounded by pattern length times text length.
bool MatchWildcard(std::string_view pattern, std::string_view text, bool caseSensitive);

namespace detail {
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + ('a' - 'A') : i);
    }
    return t;
}
inline constexpr std::array<unsigned char, 256> kFoldTable = MakeFoldTable();
}  // namespace detail

// The ASCII lower-case of a byte through a table (A-Z to a-z, every other byte unchanged).
inline unsigned char FoldAscii(unsigned char c) { return detail::kFoldTable[c]; }

}  // namespace marl
