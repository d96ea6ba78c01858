// The language files shipped in the "lang" folder beside the executable: each one is
// well-formed, parses with the language reader and gives every key of both text tables a
// text of its own.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Text.h"
#include "settings/Language.h"
#include "settings/UiText.h"

namespace marl {
namespace {

const std::string kLangFolder = MARL_BIN_DIR "/lang/";

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

class ShippedLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLang(); }
    void TearDown() override { ResetLang(); }
};

TEST_F(ShippedLanguagesTest, GermanAndSpanishAreShipped) {
    const auto files = ListLanguageFiles(kLangFolder);
    const std::set<std::string> names(files.begin(), files.end());
    EXPECT_TRUE(names.count("Deutsch.txt"));
    EXPECT_TRUE(names.count("Espanol.txt"));
}

TEST_F(ShippedLanguagesTest, EveryFileCoversEveryKeyOnce) {
    const auto files = ListLanguageFiles(kLangFolder);
    ASSERT_GE(files.size(), 2u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const std::string content = ReadFileBytes(kLangFolder + file);
        ASSERT_TRUE(IsValidUtf8(content));

        // Entry lines keep the written form key="text" so that the reader's fixed columns
        // and closing character line up; everything else must be a ";" comment.
        std::set<std::string> seen;
        for (const auto& raw : SplitLines(content)) {
            const std::string line = Trim(raw);
            if (line.empty() || line[0] == ';') continue;
            ASSERT_GE(line.size(), 11u) << line;
            const std::string key = line.substr(0, 8);
            EXPECT_TRUE(IsTextKey(key)) << "unknown key in: " << line;
            EXPECT_EQ(line.substr(8, 2), "=\"") << line;
            EXPECT_EQ(line.back(), '"') << line;
            EXPECT_TRUE(seen.insert(key).second) << "key twice: " << key;
        }

        // Mark every entry, apply the file with the real reader, and no mark may remain.
        const std::string mark = "\x01unchanged";
        for (const auto& key : AllTextKeys()) SetText(key, mark);
        EXPECT_EQ(ApplyLanguageText(content), AllTextKeys().size());
        for (const auto& key : AllTextKeys()) {
            const std::string& text = key.rfind("vHlp", 0) == 0 ? HelpText(key) : UiText(key);
            EXPECT_NE(text, mark) << "not translated: " << key;
            EXPECT_FALSE(Trim(text).empty()) << "empty: " << key;
            if (IsPaddedKey(key)) {
                EXPECT_EQ(text.front(), ' ') << key;
                EXPECT_EQ(text.back(), ' ') << key;
            }
        }
        // The language note names the folder where its "%1" stands.
        EXPECT_EQ(LanguageFolderNote({"/opt/x/lang/"}).find("%1"), std::string::npos);
        EXPECT_NE(LanguageFolderNote({"/opt/x/lang/"}).find("\"/opt/x/lang\""), std::string::npos);
        ResetLang();
    }
}

// Rows are re-translated from their codes and some cells are compared with the current
// texts, so the texts that stand for different states must stay different in every language.
TEST_F(ShippedLanguagesTest, StateTextsStayDistinct) {
    for (const auto& file : ListLanguageFiles(kLangFolder)) {
        SCOPED_TRACE(file);
        ResetLang();
        ApplyLanguageText(ReadFileBytes(kLangFolder + file));
        std::set<std::string> statuses;
        for (int code = 1; code <= 10; ++code) {
            const std::string codeText = (code < 10 ? "0" : "") + std::to_string(code);
            const std::string* text = StatusText(codeText);
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(statuses.insert(*text).second) << "status " << codeText << " repeats " << *text;
        }
        EXPECT_NE(UiText("vCap4110"), UiText("vCap4120"));  // No / Yes
        EXPECT_NE(UiText("vCap1300"), UiText("vCap1305"));  // On / Off
        EXPECT_NE(UiText("vCap0100"), UiText("vCap0105"));  // Search / Stop Search
        EXPECT_NE(UiText("vCap1050"), UiText("vCap1055"));  // Index / Stop Index
    }
}

}  // namespace
}  // namespace marl
