#pragma once
// Unicode upper case of UTF-8 text, used by the folder restriction of a query.

#include <string>
#include <string_view>

namespace marl {

// Every well-formed UTF-8 character mapped by its simple Unicode upper-case mapping (so "é"
// becomes "É", "ß" stays); bytes that are not well-formed UTF-8 are copied unchanged.
std::string UnicodeUpper(std::string_view text);

}  // namespace marl
