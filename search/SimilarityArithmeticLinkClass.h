#pragma once
// The arithmetic mean of the similarities of all items, and the fuzzy name test built on it.

#include <array>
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

// FuzzyMatch for many names against one phrase, with exactly FuzzyMatch's results: prepares
// the phrase once, knows for each length the largest distance that still matches, and computes
// the distance bit-parallel (phrases up to 64 bytes) or row by row, leaving as soon as that
// largest distance can no longer be met.
class FuzzyMatcher {
public:
    explicit FuzzyMatcher(std::string_view phrase);
    bool Matches(std::string_view name);

private:
    // The largest distance that matches when the longer text has `longest` bytes; -1 for none.
    std::int32_t MaxDistance(std::size_t longest);
    bool MatchesBitParallel(std::string_view name);
    bool WithinBitParallel(std::string_view name, std::size_t prepared, std::int32_t limit) const;
    bool WithinByRows(std::string_view name, std::int32_t limit);

    std::string m_phrase;  // prepared
    std::string m_name;    // scratch: the prepared name
    std::vector<std::int32_t> m_row;
    std::vector<std::int32_t> m_maxDistance;  // by length; -2 not yet known
    std::vector<std::uint64_t> m_peq;  // per byte value (a-z as A-Z): the phrase positions holding it
    // For the quick lower bound of the distance: the slot of each byte value among the phrase's
    // distinct bytes (kNoSlot when it holds none) and how often the phrase holds each slot's byte.
    static constexpr std::uint8_t kNoSlot = 255;
    std::array<std::uint8_t, 256> m_slot{};
    std::array<std::uint8_t, 64> m_count{};
    std::size_t m_slots = 0;
    // The same in one table for names of up to kRemovedStart bytes: bytes the phrase lacks go to
    // slot 64 (never any left), removed bytes to slot 65, which starts at kRemovedStart and so
    // never runs out; its fall gives the number of removed bytes.
    static constexpr std::size_t kLackedSlot = 64, kRemovedSlot = 65;
    static constexpr std::uint8_t kRemovedStart = 255;
    std::array<std::uint8_t, 256> m_slotOf{};
    std::array<std::uint8_t, 66> m_left{};
};

}  // namespace marl
