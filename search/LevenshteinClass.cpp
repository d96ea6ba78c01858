/*
 * Computes TLevenshtein's normalised edit distance with the full dynamic-programming table kept in
 * Matrix.
 */
#include "search/LevenshteinClass.h"

#include <algorithm>

namespace marl {

// Cell [i][j] is the distance between the first i bytes of s1 and the first j bytes of s2.
// Example: "kitten" and "sitting" end with distance 3, so the result is 1 - 3/7, about 0.571. One
// empty side gives a distance equal to the other's length, and so 0.
double TLevenshtein::Compare(std::string_view s1, std::string_view s2) {
    const std::size_t len1 = s1.size();
    const std::size_t len2 = s2.size();
    // Resized and zeroed on every call, even when one side is empty and the table goes unused.
    Matrix.assign(len1 + 1, std::vector<std::int32_t>(len2 + 1, 0));
    std::int32_t distance;
    if (len1 == 0) {
        distance = static_cast<std::int32_t>(len2);
    } else if (len2 == 0) {
        distance = static_cast<std::int32_t>(len1);
    } else {
        for (std::size_t i = 0; i <= len1; ++i) Matrix[i][0] = static_cast<std::int32_t>(i);
        for (std::size_t j = 0; j <= len2; ++j) Matrix[0][j] = static_cast<std::int32_t>(j);
        for (std::size_t i = 1; i <= len1; ++i) {
            for (std::size_t j = 1; j <= len2; ++j) {
                std::int32_t cost = s1[i - 1] == s2[j - 1] ? 0 : 1;
                Matrix[i][j] = std::min({Matrix[i - 1][j] + 1, Matrix[i][j - 1] + 1, Matrix[i - 1][j - 1] + cost});
            }
        }
        distance = Matrix[len1][len2];
    }
    return 1.0 - static_cast<double>(distance) / static_cast<double>(std::max(len1, len2));
}

}  // namespace marl
