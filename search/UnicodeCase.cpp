#include "search/UnicodeCase.h"

#include <locale.h>
#include <wctype.h>

namespace marl {

namespace {

// The built-in C.UTF-8 locale of the C library carries the Unicode case tables; it is taken
// once and never freed. Null when unavailable, in which case only ASCII letters are mapped.
locale_t CaseLocale() {
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Decodes one well-formed UTF-8 character at s[i]; returns its length, 0 when malformed.
std::size_t Decode(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                     : (c >= 0xF0 && c <= 0xF4)   ? 4
                                                                  : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = static_cast<char32_t>(len == 1 ? c : (c & (0xFFu >> (len + 1))));
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return len;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string UnicodeUpper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const locale_t loc = CaseLocale();
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        std::size_t len = Decode(text, i, cp);
        if (len == 0) {
            out += text[i++];  // not UTF-8: keep the byte
            continue;
        }
        if (cp < 0x80) {
            out += (cp >= 'a' && cp <= 'z') ? static_cast<char>(cp - ('a' - 'A')) : static_cast<char>(cp);
        } else if (loc != static_cast<locale_t>(nullptr)) {
            Encode(static_cast<char32_t>(::towupper_l(static_cast<wint_t>(cp), loc)), out);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace marl
