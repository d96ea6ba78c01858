// The wildcard matcher against a plain recursive matcher written from the rules of the pattern
// language; any disagreement stops the run. Input: one flag byte (bit 0: case-sensitive), then
// the pattern, a NUL byte, and the text.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "search/Wildcard.h"

namespace {

// Longer inputs find nothing new and make the reference slow.
constexpr std::size_t kMaxPattern = 128;
constexpr std::size_t kMaxText = 256;

enum class Kind { Star, AnyByte, Byte };
struct Token {
    Kind TokenKind;
    unsigned char Value = 0;
};

bool Escapable(char c) {
    return c == '*' || c == '?' || c == '\\' || c == '|';
}

unsigned char Fold(unsigned char c, bool caseSensitive) {
    return (!caseSensitive && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The alternatives of a pattern, each as tokens: "|" splits unless escaped, "\" escapes one of
// "*?\|" and is a plain byte before anything else (or at the end).
std::vector<std::vector<Token>> Alternatives(std::string_view pattern) {
    std::vector<std::vector<Token>> alts(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '|') {
            alts.emplace_back();
        } else if (c == '*') {
            alts.back().push_back({Kind::Star});
        } else if (c == '?') {
            alts.back().push_back({Kind::AnyByte});
        } else if (c == '\\' && i + 1 < pattern.size() && Escapable(pattern[i + 1])) {
            alts.back().push_back({Kind::Byte, static_cast<unsigned char>(pattern[++i])});
        } else {
            alts.back().push_back({Kind::Byte, static_cast<unsigned char>(c)});
        }
    }
    return alts;
}

// Plain recursion over (token, byte) positions; the memo only keeps it from going exponential.
class Reference {
public:
    Reference(const std::vector<Token>& tokens, std::string_view text, bool caseSensitive)
        : m_tokens(tokens), m_text(text), m_case(caseSensitive), m_memo((tokens.size() + 1) * (text.size() + 1), -1) {}

    bool Match(std::size_t p, std::size_t t) {
        signed char& memo = m_memo[p * (m_text.size() + 1) + t];
        if (memo >= 0) return memo == 1;
        bool result;
        if (p == m_tokens.size()) {
            result = t == m_text.size();
        } else if (m_tokens[p].TokenKind == Kind::Star) {
            result = Match(p + 1, t) || (t < m_text.size() && Match(p, t + 1));
        } else if (t == m_text.size()) {
            result = false;
        } else if (m_tokens[p].TokenKind == Kind::AnyByte) {
            result = Match(p + 1, t + 1);
        } else {
            result = Fold(m_tokens[p].Value, m_case) == Fold(static_cast<unsigned char>(m_text[t]), m_case) &&
                     Match(p + 1, t + 1);
        }
        memo = result ? 1 : 0;
        return result;
    }

private:
    const std::vector<Token>& m_tokens;
    std::string_view m_text;
    bool m_case;
    std::vector<signed char> m_memo;
};

class ExactCopy {
public:
    explicit ExactCopy(std::string_view s) : m_bytes(new char[s.size()]), m_size(s.size()) {
        std::copy(s.begin(), s.end(), m_bytes.get());
    }
    std::string_view View() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

bool ReferenceMatch(std::string_view pattern, std::string_view text, bool caseSensitive) {
    for (const std::vector<Token>& alt : Alternatives(pattern)) {
        if (Reference(alt, text, caseSensitive).Match(0, 0)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl::fuzz;
    if (size == 0) return 0;
    const bool caseSensitive = (data[0] & 1) != 0;
    const std::string_view rest = AsView(data + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    std::string_view pattern = rest.substr(0, nul);
    std::string_view text = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    pattern = pattern.substr(0, kMaxPattern);
    text = text.substr(0, kMaxText);
    // Copies in blocks of exactly their size, so that a read past either end is caught by the
    // address checker (the input itself continues after the pattern).
    const ExactCopy p(pattern), t(text);

    const bool got = marl::MatchWildcard(p.View(), t.View(), caseSensitive);
    const bool want = ReferenceMatch(pattern, text, caseSensitive);
    MARL_FUZZ_CHECK(got == want, std::string(got ? "matched" : "did not match") + " but should" + (want ? "" : " not") +
                                     ": pattern \"" + Shown(pattern) + "\" text \"" + Shown(text) +
                                     "\" case-sensitive " + (caseSensitive ? "yes" : "no"));
    return 0;
}
