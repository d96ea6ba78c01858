/*
 * Turns the flat name-term list into per-group Term records. Each non-fuzzy term gets a shape
 * (any, exact, prefix, suffix or contains) that a direct comparison can decide, and any other
 * pattern goes to MatchWildcard; in fuzzy mode every term gets its own FuzzyMatcher. MatchingGroup
 * tries the groups in order and returns the first whose terms all match. The constructor also
 * keeps one literal per group, the longest plain run among its terms, which RequiredLiterals
 * offers to scanners; it is cleared when any group has none of two bytes or more.
 */
#include "search/NameMatcher.h"

#include <cstring>

#include "search/Wildcard.h"

namespace marl {

namespace {

bool HasSpecial(std::string_view s) { return s.find_first_of("*?\\|") != std::string_view::npos; }

// Only `a` is folded here, so foldedB must already be folded; both must hold at least n bytes.
bool EqualFolded(const char* a, const char* foldedB, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(foldedB[i])) return false;
    }
    return true;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return out;
}

// The longest run of plain bytes of a one-alternative pattern without escapes; empty otherwise.
std::string LongestLiteral(std::string_view pattern) {
    if (pattern.find_first_of("|\\") != std::string_view::npos) return {};
    std::string_view best;
    std::size_t pos = 0;
    // Runs are the pieces between '*' and '?'; for "ab*cde?f" they are "ab", "cde" and "f", and
    // "cde" is returned. The loop stops once pos = end + 1 passes the size after the last piece.
    while (pos <= pattern.size()) {
        std::size_t end = pattern.find_first_of("*?", pos);
        if (end == std::string_view::npos) end = pattern.size();
        if (end - pos > best.size()) best = pattern.substr(pos, end - pos);
        pos = end + 1;
    }
    return std::string(best);
}

// A literal of zero or one byte narrows a scan too little, so one such group turns literal
// scanning off for the whole query.
constexpr std::size_t kShortestUsefulLiteral = 2;

}  // namespace

NameMatcher::NameMatcher(const std::vector<std::string>& nameTerms, SearchMode mode)
    : m_caseSensitive(mode == SearchMode::Sensitive), m_isFuzzy(mode == SearchMode::Fuzzy) {
    std::vector<Term> group;
    std::string groupLiteral;
    // Fuzzy terms give no literal, so a fuzzy query never has required literals.
    bool everyGroupHasLiteral = !m_isFuzzy;
    for (const std::string& t : nameTerms) {
        if (t == kGroupEnd) {
            m_groups.push_back(std::move(group));
            group.clear();
            // Every term of a group must match, so the longest literal of any one term must appear
            // in each name the group matches.
            if (groupLiteral.size() < kShortestUsefulLiteral) everyGroupHasLiteral = false;
            m_literals.push_back(m_caseSensitive ? groupLiteral : Folded(groupLiteral));
            groupLiteral.clear();
            continue;
        }
        if (!m_isFuzzy) {
            std::string literal = LongestLiteral(t);
            if (literal.size() > groupLiteral.size()) groupLiteral = std::move(literal);
        }
        Term term;
        if (m_isFuzzy) {
            term.TermShape = Shape::Fuzzy;
            term.Fuzzy = m_fuzzy.size();
            m_fuzzy.push_back(std::make_unique<FuzzyMatcher>(t));
            group.push_back(term);
            continue;
        }
        // Classify "*"-runs around one special-free literal.
        std::string_view s(t);
        // Example: "**log*" gives lead 2 and last 4, so core is "log" with stars on both sides,
        // which makes it Contains.
        std::size_t lead = s.find_first_not_of('*');
        // An empty term also has lead npos, so this test must come before the Any case, or ""
        // would match every name.
        if (s.empty()) {
            term.TermShape = Shape::General;  // matches only an empty name
        } else if (lead == std::string_view::npos) {
            term.TermShape = Shape::Any;
        } else {
            std::size_t last = s.find_last_not_of('*');
            std::string_view core = s.substr(lead, last - lead + 1);
            bool starBefore = lead > 0;
            bool starAfter = last + 1 < s.size();
            if (HasSpecial(core)) {
                term.TermShape = Shape::General;
            } else {
                term.TermShape = starBefore ? (starAfter ? Shape::Contains : Shape::Suffix)
                                            : (starAfter ? Shape::Prefix : Shape::Exact);
            }
            // The literal is folded once here, so matching only has to fold the name.
            if (term.TermShape != Shape::General) term.Literal = m_caseSensitive ? std::string(core) : Folded(core);
        }
        // General keeps the whole unfolded pattern, since MatchWildcard gets the case flag and
        // handles case itself.
        if (term.TermShape == Shape::General) term.Literal = t;
        group.push_back(std::move(term));
    }
    // With no groups there is nothing a name must contain, so the scanners get no literals.
    if (!everyGroupHasLiteral || m_groups.empty()) m_literals.clear();
    // A lone fuzzy term is asked directly, which skips the group loop in MatchingGroup.
    if (m_groups.size() == 1 && m_groups[0].size() == 1 && m_groups[0][0].TermShape == Shape::Fuzzy) {
        m_onlyFuzzy = m_fuzzy[m_groups[0][0].Fuzzy].get();
    }
}

bool NameMatcher::Matches(const Term& term, std::string_view name) {
    const std::string& lit = term.Literal;
    switch (term.TermShape) {
        case Shape::Fuzzy:
            return m_fuzzy[term.Fuzzy]->Matches(name);
        case Shape::Any:
            return true;
        case Shape::General:
            return MatchWildcard(lit, name, m_caseSensitive);
        case Shape::Exact:
            if (name.size() != lit.size()) return false;
            return m_caseSensitive ? name == lit : EqualFolded(name.data(), lit.data(), lit.size());
        case Shape::Prefix:
            if (name.size() < lit.size()) return false;
            return m_caseSensitive ? name.substr(0, lit.size()) == lit : EqualFolded(name.data(), lit.data(), lit.size());
        case Shape::Suffix: {
            if (name.size() < lit.size()) return false;
            const char* tail = name.data() + (name.size() - lit.size());
            return m_caseSensitive ? std::memcmp(tail, lit.data(), lit.size()) == 0
                                   : EqualFolded(tail, lit.data(), lit.size());
        }
        case Shape::Contains: {
            // name.find is used only when case matters, because the stored literal is folded only
            // in the other modes.
            if (m_caseSensitive) return name.find(lit) != std::string_view::npos;
            if (name.size() < lit.size()) return false;
            // lit has at least one byte, because core holds a non-'*' byte. Its first byte is
            // compared before the rest, so most positions are passed over cheaply; end cannot
            // underflow after the size check.
            const auto first = static_cast<unsigned char>(lit[0]);
            for (std::size_t i = 0, end = name.size() - lit.size(); i <= end; ++i) {
                if (FoldAscii(static_cast<unsigned char>(name[i])) == first &&
                    EqualFolded(name.data() + i + 1, lit.data() + 1, lit.size() - 1)) {
                    return true;
                }
            }
            return false;
        }
    }
    return false;
}

int NameMatcher::MatchingGroup(std::string_view name) {
    if (m_onlyFuzzy) return m_onlyFuzzy->Matches(name) ? 0 : -1;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        bool all = true;
        for (const Term& term : m_groups[g]) {
            if (!Matches(term, name)) {
                all = false;
                break;
            }
        }
        if (all) return static_cast<int>(g);
    }
    return -1;
}

}  // namespace marl
