#pragma once
// Wildcard patterns over byte strings: "*" any run of bytes, "?" exactly one byte, "\" escapes
// one of "*?\|", "|" separates alternatives. The match is anchored at both ends.

#include <string_view>

namespace marl {

// True when at least one alternative of `pattern` matches the whole of `text`. Without case
// sensitivity only the ASCII letters A-Z are folded; every other byte compares as is.
// Allocates nothing; cost per alternative is bounded by pattern length times text length.
bool MatchWildcard(std::string_view pattern, std::string_view text, bool caseSensitive);

// The ASCII lower-case of a byte through a table (A-Z to a-z, every other byte unchanged).
unsigned char FoldAscii(unsigned char c);

}  // namespace marl
