/*
 * Checks similarity scoring and the fuzzy matching built on it. LinkSimilarity runs one default
 * TLevenshtein inside a TSimilarityArithmeticLink. Table cases compare that score with the answers
 * of FuzzyMatch, FuzzyMatcher and SimilarEnough, which share a rounded 50 % line. A seeded random
 * test then requires the reusing FuzzyMatcher to give the same answers as FuzzyMatch for short,
 * long and padded inputs. Further tests fix preparation options, the Levenshtein matrix shape and
 * how a link averages several items.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "search/LevenshteinClass.h"
#include "search/SimilarityArithmeticLinkClass.h"

namespace marl {
namespace {

// Builds a link with a single TLevenshtein item on default options, so the result is that
// algorithm's prepared similarity for the pair.
double LinkSimilarity(const std::string& a, const std::string& b) {
    TSimilarityArithmeticLink link;
    link.Text1 = a;
    link.Text2 = b;
    link.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    return link.GetSimilarity();
}

TEST(Similarity, FuzzyMatchTable) {
    // The expected scores fit edits divided by the longer prepared text. "ProGram.txt" and
    // "program" become "PROGRAMTXT" and "PROGRAM": three insertions over ten bytes gives 0.7.
    // "abcdefghij" against "a" is nine edits over ten, which gives 0.1. Two texts made only of
    // spaces, dots and dashes give NaN and no match.
    const struct {
        std::string name;
        std::string phrase;
        double similarity;  // NaN for "not a number"
        bool match;
    } cases[] = {
        {"Program Files", "rpgoram fioels", 1.0 - 5.0 / 13.0, true},
        {"report-2023.pdf", "report 2023 pdf", 1.0, true},
        {"abcd", "abxy", 0.5, true},
        {"abc", "xyz", 0.0, false},
        {"ProGram.txt", "program", 0.7, true},
        {"abcdefghij", "a", 0.1, false},
        {"name", " -. ", 0.0, false},
        {"-.", " . ", NAN, false},
        {"\xc3\x89" "cole", "\xc3\xa9" "cole", 1.0 - 1.0 / 6.0, true},
        {"abcdef", "abcxyz", 0.5, true},     // 50 exactly
    };
    // Each row is checked three ways: the raw score, the one-shot FuzzyMatch, and a FuzzyMatcher
    // built once from the phrase. The last row sits exactly on 0.5 and must match.
    for (const auto& c : cases) {
        SCOPED_TRACE("name '" + c.name + "' phrase '" + c.phrase + "'");
        double s = LinkSimilarity(c.name, c.phrase);
        // NaN never compares equal to anything, so it is checked with isnan instead of
        // EXPECT_NEAR.
        if (std::isnan(c.similarity)) {
            EXPECT_TRUE(std::isnan(s));
        } else {
            EXPECT_NEAR(s, c.similarity, 1e-12);
        }
        EXPECT_EQ(FuzzyMatch(c.name, c.phrase), c.match);
        EXPECT_EQ(FuzzyMatcher(c.phrase).Matches(c.name), c.match);
    }
}

TEST(Similarity, PercentIsRoundedNotTruncated) {
    // 1 - 101/200 is exactly 49.5 %, which rounds to the even 50: a match.
    EXPECT_TRUE(FuzzyMatch(std::string(200, 'a'), std::string(99, 'a') + std::string(101, 'b')));
    // 1 - 102/200 is 0.49, or 49 %, which stays below the line.
    EXPECT_FALSE(FuzzyMatch(std::string(200, 'a'), std::string(98, 'a') + std::string(102, 'b')));
    // Scores just either side of 0.495 round to 50 % and 49 %. NaN is never similar enough.
    EXPECT_TRUE(SimilarEnough(0.4951));
    EXPECT_FALSE(SimilarEnough(0.4949));
    EXPECT_FALSE(SimilarEnough(std::nan("")));
}

TEST(Similarity, OptionsAndPrepare) {
    TLevenshtein l;
    l.Text1 = "a-b.c d";
    l.Text2 = "A B";
    l.Options = TSimilarityAlgorithm::kUpperCase | TSimilarityAlgorithm::kRemoveDots;
    // With only upper-casing and dot removal enabled, dashes and spaces survive, so Text1 becomes
    // "A-BC D".
    l.Prepare();
    EXPECT_EQ(l.Text1, "A-BC D");
    EXPECT_EQ(l.Text2, "A B");
    l.Options = TSimilarityAlgorithm::kAllOptions;
    l.AutoPrepare = false;
    l.Text1 = "ab";
    l.Text2 = "AB";
    // With AutoPrepare off, Similarity compares the texts as they stand, even though Options asks
    // for every preparation.
    EXPECT_DOUBLE_EQ(l.Similarity(), 0.0);  // no preparation: two substitutions of two
    // The matrix has one more row and column than the two-byte texts, for the empty prefixes.
    EXPECT_EQ(l.Matrix.size(), 3u);
    EXPECT_EQ(l.Matrix[2].size(), 3u);
    // UpperText changes only ASCII letters. The two-byte sequence passes through unchanged.
    EXPECT_EQ(l.UpperText("\xc3\xa9z"), "\xc3\xa9Z");
    EXPECT_EQ(l.RemoveChar("a.b.c", '.'), "abc");
}

TEST(Similarity, EmptyLinkAndMeanOfItems) {
    TSimilarityArithmeticLink empty;
    // A link with no items scores 0.0 rather than failing.
    EXPECT_EQ(empty.GetSimilarity(), 0.0);

    TSimilarityArithmeticLink link;
    link.Text1 = "abcd";
    link.Text2 = "abxy";
    link.Items->Add().Algorithm = std::make_unique<TLevenshtein>();
    auto noPrep = std::make_unique<TLevenshtein>();
    noPrep->Options = 0;
    link.Items->Add().Algorithm = std::move(noPrep);
    // Text2 changes after the items were added. The expected 0.5 shows the link reads its texts
    // when GetSimilarity runs and averages the item scores, 1.0 and 0.0.
    link.Text2 = "ABCD";  // 1.0 prepared, 0.0 unprepared
    EXPECT_DOUBLE_EQ(link.GetSimilarity(), 0.5);
}

// The reusing matcher (bit-parallel up to 64 prepared bytes, row by row beyond, both leaving
// early) must agree with the by-the-book classes on any input: unrelated texts, and texts made
// alike by a few edits so that both answers come up near the 50 % line.
TEST(Similarity, FuzzyMatcherAgreesWithFuzzyMatch) {
    // A fixed seed makes every run produce the same cases.
    std::mt19937 rng(7);
    // The two final bytes form one multi-byte sequence, but they are drawn separately, so random
    // texts also contain broken sequences.
    const std::string alphabet = "abcAB .-xyz\xc3\xa9";
    auto randomText = [&](std::size_t maxLen) {
        // The length lies between maxLen/2 and maxLen; for maxLen 3 that is 1 to 3 bytes.
        std::string s(maxLen / 2 + rng() % (maxLen / 2 + 1), ' ');
        for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
        return s;
    };
    auto edited = [&](std::string s) {
        // Applies between 1 and size/2 + 1 random inserts, deletes or substitutions. This keeps
        // the result close enough to the phrase that scores land on both sides of 50 %.
        for (std::size_t k = rng() % (s.size() / 2 + 2); k > 0; --k) {
            // An empty string can only take an insert at position 0; the erase and substitute
            // branches check for this.
            const std::size_t at = s.empty() ? 0 : rng() % s.size();
            const char ch = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), ch); break;
                case 1: if (!s.empty()) s.erase(at, 1); break;
                default: if (!s.empty()) s[at] = ch;
            }
        }
        return s;
    };
    const struct {
        std::size_t phraseLen, nameLen;
    } sizes[] = {{3, 5}, {8, 12}, {20, 30}, {70, 80}, {84, 84}, {90, 120}, {160, 160}};
    int matches = 0;
    // The size pairs straddle 64 bytes, so both the bit-parallel and the row-by-row paths of
    // FuzzyMatcher run.
    for (const auto& size : sizes) {
        for (int i = 0; i < 2000; ++i) {
            const std::string phrase = randomText(size.phraseLen);
            // Even rounds use an edited copy of the phrase; odd rounds use an unrelated text.
            const std::string name = i % 2 ? randomText(size.nameLen) : edited(phrase);
            const bool expected = FuzzyMatch(name, phrase);
            matches += expected ? 1 : 0;
            ASSERT_EQ(FuzzyMatcher(phrase).Matches(name), expected) << "name '" << name << "' phrase '" << phrase << "'";
        }
    }
    EXPECT_GT(matches, 1000);  // both answers were tried often
    // Names of some 255 bytes, most of them removed ones, around the phrase: they can still match.
    int longMatches = 0;
    // Inserts one run of 240 to 270 identical spaces, dots or dashes at a random place in an
    // edited short phrase.
    for (std::size_t pad = 240; pad <= 270; ++pad) {
        const std::string phrase = randomText(20);
        std::string name = edited(phrase);
        name.insert(rng() % (name.size() + 1), std::string(pad, " .-"[rng() % 3]));
        const bool expected = FuzzyMatch(name, phrase);
        longMatches += expected ? 1 : 0;
        ASSERT_EQ(FuzzyMatcher(phrase).Matches(name), expected) << name.size() << " bytes, phrase '" << phrase << "'";
    }
    EXPECT_GT(longMatches, 5);
}

}  // namespace
}  // namespace marl
