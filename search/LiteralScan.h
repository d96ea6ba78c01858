#pragma once
// Finding a literal in a large block of bytes, optionally with ASCII case folding. The search run
// uses it to jump to the lines that can match at all: every name that matches a term contains
// the term's longest run of plain bytes, so a line without it needs no closer look.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Position of the first occurrence of `needle` in `hay` at or after `from`, or npos. Without
// case sensitivity `needle` must already be folded (FoldAscii) and hay bytes are folded when
// compared.
std::size_t FindLiteral(std::string_view hay, std::string_view needle, bool caseSensitive, std::size_t from = 0);

// The earliest occurrence of any of several literals, block by block.
class LiteralScan {
public:
    LiteralScan(std::vector<std::string> literals, bool caseSensitive);
    // Starts a new block.
    void Reset(std::string_view block);
    // Position of the earliest occurrence of any literal at or after `from`, or npos.
    std::size_t Next(std::size_t from);

private:
    std::vector<std::string> m_literals;
    std::vector<std::size_t> m_next;  // cached next hit per literal; npos when none is left
    std::vector<bool> m_valid;
    std::string_view m_block;
    bool m_caseSensitive;
};

}  // namespace marl
