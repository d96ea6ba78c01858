/*
 * Checks the text helpers: trimming, strict integer parsing, replacing, ASCII case folding and
 * line splitting. It also checks atomic file writes and the tidying of their temporaries, and the
 * escaping of control characters that Error applies to its messages.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {
namespace {

TEST(Text, TrimRemovesControlBytesAndBlanksOnly) {
    // The length 12 stops just before the written "\0". Control bytes and blanks go from both
    // ends, while the inner blank stays.
    EXPECT_EQ(Trim(std::string("\t \x01 abc d \r\n\0", 12)), "abc d");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xc3\xa9 "), "\xc3\xa9");  // bytes above 0x20 stay, UTF-8 untouched
}

// Only an optional sign followed by digits within the int64 range is accepted. One past INT64_MAX,
// a bare sign, a leading blank, a trailing letter or a decimal point all give nullopt.
TEST(Text, ParseInt64IsStrict) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"-12", -12},
        {"+7", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1x", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt64(c.text), c.value) << "text: '" << c.text << "'";
}

TEST(Text, ReplaceAllAndCaseFolding) {
    EXPECT_EQ(ReplaceAll("/a/[///]/b/[///]", "[///]", ";"), "/a/;/b/;");
    // Matches are taken left to right without overlap, so "aaa" holds one "aa" and becomes "ba".
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    // Only ASCII letters change case. Multibyte UTF-8 letters are left as they are, so the two
    // differently cased accented letters below stay unequal.
    EXPECT_EQ(AsciiUpper("straße.Txt"), "STRAßE.TXT");
    EXPECT_TRUE(EqualsIgnoreAsciiCase("/Home/U/", "/home/u/"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xc3\x89", "\xc3\xa9"));
}

TEST(Text, SplitLinesKeepsEmptyLinesButNotTheFinalFeed) {
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(Text, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("marl-text-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "x.ini").string();
    WriteFileAtomic(file, "one\n");
    // The second write replaces the first, and the folder must then hold one file only, so no
    // temporary is left behind.
    WriteFileAtomic(file, "two\nthree\n");
    EXPECT_EQ(ReadFileLines(file), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A missing parent folder makes the write throw Error, and reading a missing file throws an
    // Error that names the file.
    EXPECT_THROW(WriteFileAtomic((dir / "missing" / "x").string(), "x"), Error);
    try {
        ReadFileBytes((dir / "nope").string());
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("nope"), std::string::npos);
    }
    fs::remove_all(dir);
}

// Tab and CR become \t and \r, and other control bytes and DEL become \x with two uppercase hex
// digits. Line feeds and bytes from 0x80 on are kept.
TEST(Text, ControlCharactersOfQuotedTextAreWrittenOut) {
    const struct {
        std::string In;
        std::string Out;
    } cases[] = {
        {"plain", "plain"},
        {"tab\there", "tab\\there"},
        {"cr\r", "cr\\r"},
        {"esc\x1b[2Jclear", "esc\\x1B[2Jclear"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7F"},
        {"two\nlines", "two\nlines"},                     // messages may span lines
        {"\xc3\xa9t\xc3\xa9 \xff", "\xc3\xa9t\xc3\xa9 \xff"},  // bytes from 0x80 on stay
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControlChars(c.In), c.Out) << "in: " << c.In;
}

TEST(Text, ErrorMessagesQuoteDamagedLinesHarmlessly) {
    // A NUL in a quoted line used to cut the message short where what() ends.
    const Error e("line 3: \"" + std::string("a\0b\x1b]0;x\x07", 9) + "\" is damaged");
    // Error escapes its message when it is built, so what() shows NUL, ESC and BEL as \x escapes
    // and keeps the whole text.
    EXPECT_EQ(std::string(e.what()), "line 3: \"a\\x00b\\x1B]0;x\\x07\" is damaged");
}

TEST(Text, AtomicWritesTidyTheTemporariesOfKilledWriters) {
    char tmpl[] = "/tmp/marl-text-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = std::string(tmpl) + "/";
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string fromEnded = dir + "cat.ini.tmp-" + std::to_string(ended) + "-a1b2c3";
    const std::string fromLive = dir + "cat.ini.tmp-" + std::to_string(::getpid()) + "-d4e5f6";
    for (const std::string& path : {fromEnded, fromLive, dir + "other.ini.tmp-" + std::to_string(ended) + "-x"})
        WriteFileAtomic(path, "partial");
    WriteFileAtomic(dir + "cat.ini", "whole\n");
    EXPECT_EQ(ReadFileBytes(dir + "cat.ini"), "whole\n");
    EXPECT_FALSE(FileExists(fromEnded));
    EXPECT_TRUE(FileExists(fromLive));  // a write still going on
    EXPECT_TRUE(FileExists(dir + "other.ini.tmp-" + std::to_string(ended) + "-x"));
    std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace marl
