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

}  // namespace marl
