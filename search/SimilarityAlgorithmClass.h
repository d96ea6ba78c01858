#pragma once
// Base of the similarity algorithms: two texts in, a similarity between 0 and 1 out.
// Texts are byte strings; lengths and edit operations count bytes.

#include <string>
#include <string_view>

namespace marl {

class TSimilarityAlgorithm {
public:
    // Option flags, applied by Prepare() to both texts in this order.
    static constexpr unsigned kUpperCase = 1;     // ASCII a-z to A-Z
    static constexpr unsigned kRemoveSpaces = 2;  // drop every " "
    static constexpr unsigned kRemoveDashes = 4;  // drop every "-"
    static constexpr unsigned kRemoveDots = 8;    // drop every "."
    static constexpr unsigned kAllOptions = 15;

    unsigned Options = kAllOptions;
    std::string Text1;
    std::string Text2;
    bool AutoPrepare = true;

    TSimilarityAlgorithm() = default;
    virtual ~TSimilarityAlgorithm() = default;
    TSimilarityAlgorithm(const TSimilarityAlgorithm&) = delete;
    TSimilarityAlgorithm& operator=(const TSimilarityAlgorithm&) = delete;

    // The text with every byte a-z turned into A-Z; all other bytes unchanged.
    virtual std::string UpperText(std::string_view text) const;
    // The text without any occurrence of `c`.
    virtual std::string RemoveChar(std::string_view text, char c) const;
    // Similarity of two texts; NaN is allowed where the measure is undefined.
    virtual double Compare(std::string_view s1, std::string_view s2) = 0;

    // Applies Options to Text1 and Text2.
    void Prepare();
    // Prepare() when AutoPrepare is set, then Compare(Text1, Text2).
    double Similarity();
};

}  // namespace marl
