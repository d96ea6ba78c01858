/*
 * Tests the built-in text tables. It checks the key list (179 vCap keys followed by 80 vHlp keys),
 * the nine padded status labels, chosen English texts, and the status codes that select texts. It
 * also checks that ResetLang brings back English after SetText has changed the entries. The tables
 * are shared state, so the fixture resets them around every test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "settings/UiText.h"

namespace marl {
namespace {

class UiTextTest : public ::testing::Test {
protected:
    // Resetting before and after each test keeps texts set by one test out of the next.
    void SetUp() override { ResetLang(); }
    void TearDown() override { ResetLang(); }
};

// Returns true for an empty view, since all_of over no characters holds.
bool IsDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST_F(UiTextTest, TablesHoldEveryKeyOnceUiTextFirst) {
    const auto& keys = AllTextKeys();
    // 259 keys in all: every vCap key first, then every vHlp key.
    ASSERT_EQ(keys.size(), 179u + 80u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "duplicate key";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& k = keys[i];
        ASSERT_EQ(k.size(), 8u) << k;
        // Position decides the prefix: indexes 0 to 178 must be vCap and 179 onward vHlp.
        EXPECT_EQ(k.substr(0, 4), i < 179 ? "vCap" : "vHlp") << "position " << i << ": " << k;
        EXPECT_TRUE(IsDigits(k.substr(4))) << k;
        EXPECT_TRUE(IsTextKey(k)) << k;
    }
    // Keys match exactly, case included, and a well-formed number missing from the table is
    // unknown too.
    EXPECT_FALSE(IsTextKey("VCAP0010"));
    EXPECT_FALSE(IsTextKey("vCap0011"));
    // UiText answers an unknown key with an empty string rather than failing.
    EXPECT_EQ(UiText("vCap0011"), "");
}

TEST_F(UiTextTest, ExactlyTheNineStatusLabelsArePadded) {
    const std::set<std::string> padded = {"vCap0600", "vCap0610", "vCap0620", "vCap0630", "vCap0640",
                                          "vCap1200", "vCap1210", "vCap1220", "vCap1230"};
    for (const auto& key : AllTextKeys()) {
        const std::string& text = UiText(key);
        // A text counts as padded only with at least two characters, a blank at each end.
        const bool isPadded = text.size() >= 2 && text.front() == ' ' && text.back() == ' ';
        // IsPaddedKey and the English texts must agree on the same nine keys.
        EXPECT_EQ(IsPaddedKey(key), padded.count(key) == 1) << key;
        EXPECT_EQ(isPadded, padded.count(key) == 1) << key << ": '" << text << "'";
    }
    EXPECT_EQ(UiText("vCap0600"), " Found: ");
    EXPECT_EQ(UiText("vCap1230"), " Database: ");
}

// Texts whose quoting, backslashes, doubled blanks or odd spelling an error in the table
// source would most likely damage.
TEST_F(UiTextTest, EnglishTextsSurviveQuotingAndKeepTheirSpelling) {
    // The embedded quotes around "Lang" must come through as plain quote characters.
    EXPECT_EQ(UiText("vCap2000"),
              "You can add or modify the language of Marl. The language files are inside the folder \"Lang\". "
              "The files are Unicode UTF8 Text");
    // The doubled blank after '=' is part of the text.
    EXPECT_EQ(UiText("vCap6035"), "Show Icons ( Do not display =  0 delay with scroll )");
    EXPECT_EQ(UiText("vCap1190"), "ID <Disk>");
    EXPECT_EQ(UiText("vCap6100"), "Clasic");
    EXPECT_EQ(UiText("vCap0000").rfind("Translator: ", 0), 0u);
    // The text holds one backslash, written doubled in the literal.
    EXPECT_EQ(HelpText("vHlp2130"), "Anything in any PATH that contains the Word: d:\\test");
    EXPECT_EQ(HelpText("vHlp0460"), "Deselect All Databases to Searc");
    EXPECT_EQ(HelpText("vHlp1030"), "Import Database ( Windows / Linux / Mac )");
}

// Codes are two-digit strings from "01" to "11"; each selects one English text.
TEST_F(UiTextTest, StatusCodesSelectTheirTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"01", "Queued"},
        {"02", "Searching"},
        {"03", "Stopped"},
        {"04", "Finish"},
        {"05", "Error: Different Disk"},
        {"06", "Error: Path not Found"},
        {"07", "Scheduled Completed"},
        {"08", "Completed"},
        {"09", "Working ..."},
        {"10", "Scheduled ..."},
        {"11", "Error: Index Again"},
    };
    for (const auto& [code, text] : cases) {
        const std::string* got = StatusText(code);
        ASSERT_NE(got, nullptr) << code;
        EXPECT_EQ(*got, text) << code;
    }
    // Matching is exact: "1" lacks the leading zero, "08 " has a trailing blank, and "00" and "12"
    // lie outside the range, so each gives nullptr.
    for (const char* unknown : {"", "00", "12", "1", "08 "}) EXPECT_EQ(StatusText(unknown), nullptr) << unknown;

    // The status text follows the current table, not a copy taken earlier.
    SetText("vCap4040", "Fertig");
    // StatusText returns a pointer into the live table, so changing vCap4040 changes what code
    // "08" shows.
    EXPECT_EQ(*StatusText("08"), "Fertig");
}

TEST_F(UiTextTest, ResetLangBringsBackEveryEnglishText) {
    // SetText returns true for every known key, in both tables.
    for (const auto& key : AllTextKeys()) ASSERT_TRUE(SetText(key, "x" + key));
    EXPECT_EQ(UiText("vCap0010"), "xvCap0010");
    EXPECT_EQ(HelpText("vHlp1000"), "xvHlp1000");
    // An unknown key is refused and is not added to the tables.
    EXPECT_FALSE(SetText("vCap0011", "new"));
    EXPECT_FALSE(IsTextKey("vCap0011"));

    ResetLang();
    // After the reset every entry equals its EnglishText again.
    for (const auto& key : AllTextKeys()) EXPECT_EQ(UiText(key), EnglishText(key)) << key;
    EXPECT_EQ(UiText("vCap0010"), "Search");
    EXPECT_EQ(HelpText("vHlp1000"), "Create Database");
}

}  // namespace
}  // namespace marl
