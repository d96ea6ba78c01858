#include "search/SimilarityArithmeticLinkClass.h"

#include <algorithm>
#include <cmath>

#include "search/LevenshteinClass.h"

namespace marl {

namespace {

// Prepare() with the default options, into a reused buffer.
void PrepareDefault(std::string_view text, std::string& out) {
    out.clear();
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '.') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    }
}

}  // namespace

double TSimilarityArithmeticLink::GetSimilarity() {
    const std::size_t n = Items->Count();
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        TSimilarityAlgorithm& algorithm = *Items->GetItem(i).Algorithm;
        algorithm.Text1 = Text1;
        algorithm.Text2 = Text2;
        sum += algorithm.Similarity();
    }
    return sum / static_cast<double>(n);
}

bool SimilarEnough(double similarity) {
    if (std::isnan(similarity)) return false;
    double scaled = similarity * 100.0;
    double lower = std::floor(scaled);
    double frac = scaled - lower;
    double rounded = lower;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
    return rounded >= 50.0;
}

bool FuzzyMatch(std::string_view name, std::string_view phrase) {
    TSimilarityArithmeticLink link;  // releases its item and algorithm on every way out
    link.Text1 = std::string(name);
    link.Text2 = std::string(phrase);
    link.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    return SimilarEnough(link.GetSimilarity());
}

FuzzyMatcher::FuzzyMatcher(std::string_view phrase) { PrepareDefault(phrase, m_phrase); }

bool FuzzyMatcher::Matches(std::string_view name) {
    PrepareDefault(name, m_name);
    std::size_t longest = std::max(m_name.size(), m_phrase.size());
    if (longest == 0) return false;  // 0 / 0: not a number
    // The distance is at least the length difference; the rounding is monotone, so a name
    // whose best possible similarity already fails needs no matrix.
    std::size_t shortest = std::min(m_name.size(), m_phrase.size());
    if (!SimilarEnough(1.0 - static_cast<double>(longest - shortest) / static_cast<double>(longest))) return false;
    std::int32_t distance = LevenshteinDistance(m_name, m_phrase, m_row);
    return SimilarEnough(1.0 - static_cast<double>(distance) / static_cast<double>(longest));
}

}  // namespace marl
