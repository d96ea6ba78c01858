#pragma once
// The name test of a search run: the OR groups of NameTerms, tried in order, each term of a
// group by MatchWildcard (Full, Classic: ASCII case folded; Sensitive: exact) or FuzzyMatch
// (Fuzzy). Terms are prepared once per run; the common shapes ("*word*", "*.ext", "word*",
// "word", "*") are matched by direct comparisons that give exactly MatchWildcard's answer.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/Query.h"
#include "search/SimilarityArithmeticLinkClass.h"

namespace marl {

class NameMatcher {
public:
    NameMatcher(const std::vector<std::string>& nameTerms, SearchMode mode);

    // Index of the first group whose every term matches `name`, or -1.
    int MatchingGroup(std::string_view name);

    // One literal per group that every name matching the group contains (folded unless the
    // mode is case-sensitive); empty when some group has no such literal of two bytes or more,
    // so that every name must be looked at.
    const std::vector<std::string>& RequiredLiterals() const { return m_literals; }
    bool CaseSensitive() const { return m_caseSensitive; }

private:
    enum class Shape { Any, Exact, Prefix, Suffix, Contains, General, Fuzzy };
    struct Term {
        Shape TermShape = Shape::General;
        std::string Literal;  // folded when case-insensitive; for General the whole pattern
        std::size_t Fuzzy = 0;  // index into m_fuzzy for Shape::Fuzzy
    };

    bool Matches(const Term& term, std::string_view name);

    std::vector<std::vector<Term>> m_groups;
    std::vector<std::string> m_literals;
    std::vector<std::unique_ptr<FuzzyMatcher>> m_fuzzy;  // one per term in Fuzzy mode
    bool m_caseSensitive = false;
    bool m_isFuzzy = false;
    FuzzyMatcher* m_onlyFuzzy = nullptr;  // the one term of a one-group fuzzy query: asked directly
};

}  // namespace marl
