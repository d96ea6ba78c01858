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

FuzzyMatcher::FuzzyMatcher(std::string_view phrase) {
    PrepareDefault(phrase, m_phrase);
    if (!m_phrase.empty() && m_phrase.size() <= 64) {
        m_peq.assign(256, 0);
        for (std::size_t i = 0; i < m_phrase.size(); ++i) {
            m_peq[static_cast<unsigned char>(m_phrase[i])] |= std::uint64_t{1} << i;
        }
        // A name is matched unprepared: its lower-case letters find the phrase's upper-case ones.
        for (unsigned char c = 'a'; c <= 'z'; ++c) m_peq[c] = m_peq[c - ('a' - 'A')];
        m_slot.fill(kNoSlot);
        for (char ch : m_phrase) {
            const auto c = static_cast<unsigned char>(ch);
            if (m_slot[c] == kNoSlot) m_slot[c] = static_cast<std::uint8_t>(m_slots++);
            ++m_count[m_slot[c]];
        }
        for (unsigned char c = 'a'; c <= 'z'; ++c) m_slot[c] = m_slot[c - ('a' - 'A')];
        for (std::size_t c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(static_cast<unsigned char>(c));
            m_slotOf[c] = ch == ' ' || ch == '-' || ch == '.' ? kRemovedSlot
                          : m_slot[c] == kNoSlot             ? kLackedSlot
                                                             : m_slot[c];
        }
        std::copy(m_count.begin(), m_count.end(), m_left.begin());
        m_left[kRemovedSlot] = kRemovedStart;
    }
}

std::int32_t FuzzyMatcher::MaxDistance(std::size_t longest) {
    if (longest >= m_maxDistance.size()) m_maxDistance.resize(longest + 1, -2);
    std::int32_t& known = m_maxDistance[longest];
    if (known == -2) {
        // The percentage falls as the distance grows: the last distance that passes is the limit.
        known = -1;
        for (std::size_t d = 0; d <= longest; ++d) {
            if (!SimilarEnough(1.0 - static_cast<double>(d) / static_cast<double>(longest))) break;
            known = static_cast<std::int32_t>(d);
        }
    }
    return known;
}

namespace {

bool Removed(char c) {
    return c == ' ' || c == '-' || c == '.';
}

}  // namespace

bool FuzzyMatcher::Matches(std::string_view name) {
    if (!m_peq.empty()) return MatchesBitParallel(name);
    PrepareDefault(name, m_name);
    const std::size_t longest = std::max(m_name.size(), m_phrase.size());
    if (longest == 0) return false;  // 0 / 0: not a number
    const std::int32_t limit = MaxDistance(longest);
    // The distance is at least the length difference.
    const std::size_t shortest = std::min(m_name.size(), m_phrase.size());
    if (limit < 0 || longest - shortest > static_cast<std::size_t>(limit)) return false;
    if (shortest == 0) return true;  // the distance is the length difference
    return WithinByRows(m_name, limit);
}

// A phrase of 1 to 64 prepared bytes. One pass over the name gives its prepared length and how
// many of its bytes the phrase holds (as multisets): one edit changes either side's surplus by
// at most one, so the distance is at least the larger surplus. Most names fail that bound
// already; the others get the exact distance.
bool FuzzyMatcher::MatchesBitParallel(std::string_view name) {
    std::size_t removed = 0, shared = 0;
    if (name.size() <= kRemovedStart) {
        // One table look-up per byte, without branches.
        std::array<std::uint8_t, 66> left = m_left;
        for (char ch : name) {
            const std::uint8_t slot = m_slotOf[static_cast<unsigned char>(ch)];
            const auto has = static_cast<std::uint8_t>(left[slot] != 0);
            left[slot] = static_cast<std::uint8_t>(left[slot] - has);
            shared += has;
        }
        removed = kRemovedStart - left[kRemovedSlot];
        shared -= removed;  // every removed byte was counted as shared
    } else {
        // Without branches: bytes the phrase lacks (and removed ones) count against an empty slot.
        std::array<std::uint8_t, 65> left{};
        std::copy(m_count.begin(), m_count.end(), left.begin());
        for (char ch : name) {
            const auto c = static_cast<unsigned char>(ch);
            removed += Removed(ch) ? 1u : 0u;
            const std::uint8_t slot = m_slot[c] == kNoSlot ? 64 : m_slot[c];
            const auto has = static_cast<std::uint8_t>(left[slot] != 0);
            left[slot] = static_cast<std::uint8_t>(left[slot] - has);
            shared += has;
        }
    }
    const std::size_t prepared = name.size() - removed;
    const std::size_t longest = std::max(prepared, m_phrase.size());
    const bool known = longest < m_maxDistance.size() && m_maxDistance[longest] != -2;
    const std::int32_t limit = known ? m_maxDistance[longest] : MaxDistance(longest);
    const std::size_t bound = std::max(prepared - shared, m_phrase.size() - shared);
    if (limit < 0 || bound > static_cast<std::size_t>(limit)) return false;
    if (prepared == 0) return true;  // the distance is the phrase's length
    return WithinBitParallel(name, prepared, limit);
}

// Myers' bit-vector edit distance (in Hyyro's form for whole texts): one column of the distance
// matrix per byte of the prepared name, the phrase's rows as bits of one word. The name is
// prepared on the way (removed bytes skipped, letters folded through the table). `score` is the
// distance of the whole phrase to the name's bytes so far; the final distance is at least score
// minus the bytes left.
bool FuzzyMatcher::WithinBitParallel(std::string_view name, std::size_t prepared, std::int32_t limit) const {
    const std::size_t m = m_phrase.size();
    const std::uint64_t high = std::uint64_t{1} << (m - 1);
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    auto score = static_cast<std::int64_t>(m);
    auto left = static_cast<std::int64_t>(prepared);
    for (char c : name) {
        if (Removed(c)) continue;
        const std::uint64_t eq = m_peq[static_cast<unsigned char>(c)];
        const std::uint64_t xv = eq | mv;
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        if (ph & high) {
            ++score;
        } else if (mh & high) {
            --score;
        }
        ph = (ph << 1) | 1;  // the top row counts up: distance j to the empty phrase
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
        if (score - --left > limit) return false;
    }
    return score <= limit;
}

// The row-by-row distance; the least entry of a row never decreases from one row to the next,
// so a row whose least entry is above the limit ends the test.
bool FuzzyMatcher::WithinByRows(std::string_view name, std::int32_t limit) {
    const std::string_view s2 = m_phrase;
    const std::size_t len2 = s2.size();
    m_row.resize(len2 + 1);
    for (std::size_t j = 0; j <= len2; ++j) m_row[j] = static_cast<std::int32_t>(j);
    for (std::size_t i = 1; i <= name.size(); ++i) {
        std::int32_t diag = m_row[0];
        m_row[0] = static_cast<std::int32_t>(i);
        std::int32_t least = m_row[0];
        for (std::size_t j = 1; j <= len2; ++j) {
            const std::int32_t up = m_row[j];
            const std::int32_t cost = name[i - 1] == s2[j - 1] ? 0 : 1;
            m_row[j] = std::min({up + 1, m_row[j - 1] + 1, diag + cost});
            least = std::min(least, m_row[j]);
            diag = up;
        }
        if (least > limit) return false;
    }
    return m_row[len2] <= limit;
}

}  // namespace marl
