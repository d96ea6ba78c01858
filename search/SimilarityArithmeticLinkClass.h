#pragma once
// The arithmetic mean of the similarities of all items, and the fuzzy name test built on it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/SimilarityAbstractClass.h"

namespace marl {

class TSimilarityArithmeticLink : public TSimilarityAbstract {
public:
    // 0.0 without items; otherwise copies Text1/Text2 into every item's algorithm and
    // returns the mean of their Similarity().
    double GetSimilarity() override;
};

// True when the entry name and the group's phrase are at least 50 % alike by one
// Levenshtein combiner with default options. A NaN similarity never matches.
bool FuzzyMatch(std::string_view name, std::string_view phrase);

// The percentage test FuzzyMatch applies: round(similarity * 100), half to even, >= 50.
bool SimilarEnough(double similarity);

// FuzzyMatch for many names against one phrase: prepares the phrase once and reuses its
// buffers, with exactly FuzzyMatch's results.
class FuzzyMatcher {
public:
    explicit FuzzyMatcher(std::string_view phrase);
    bool Matches(std::string_view name);

private:
    std::string m_phrase;  // prepared
    std::string m_name;    // scratch: the prepared name
    std::vector<std::int32_t> m_row;
};

}  // namespace marl
