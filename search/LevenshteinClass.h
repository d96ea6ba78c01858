#pragma once
// Normalised Levenshtein similarity: 1 - distance / max(len1, len2), over bytes. Insertion,
// deletion and substitution cost 1; there is no transposition. Two empty texts give NaN.

#include <cstdint>
#include <vector>

#include "search/SimilarityAlgorithmClass.h"

namespace marl {

class TLevenshtein : public TSimilarityAlgorithm {
public:
    // (len1 + 1) rows of (len2 + 1) distances, resized on every Compare().
    std::vector<std::vector<std::int32_t>> Matrix;

    double Compare(std::string_view s1, std::string_view s2) override;
};

// The edit distance alone, with two reusable rows instead of the full matrix; gives exactly
// the distance TLevenshtein computes. `row` is scratch space kept by the caller.
std::int32_t LevenshteinDistance(std::string_view s1, std::string_view s2, std::vector<std::int32_t>& row);

}  // namespace marl
