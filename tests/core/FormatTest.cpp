/*
 * Tests the helpers in core/Format: size and count texts, elapsed-time texts and their parse back
 * to seconds, conversion between date-time fields and seconds since 1970, date patterns, and the
 * process-wide current locale. Most calls pass a LocaleFormats explicitly. A default-constructed
 * one gives "," for thousands, "." for decimals and a day/month/year date, as the expected strings
 * show. PrintTo lets gtest print LocalDateTime values when a comparison fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>

#include "core/Format.h"

namespace marl {

// Readable failure output for date-time comparisons.
void PrintTo(const LocalDateTime& dt, std::ostream* os) {
    *os << dt.Year << "-" << dt.Month << "-" << dt.Day << " " << dt.Hour << ":" << dt.Minute << ":" << dt.Second;
}

namespace {

// Default separators and date patterns. Every expected text without an explicit locale relies on
// them.
const LocaleFormats kEnglish{};

struct SizeCase {
    std::int64_t Bytes;
    const char* Text;
};

TEST(FormatTest, FormatSizeUsesStrictThresholdsAndTwoDecimals) {
    // Units switch strictly above 1024 of the smaller unit, so 1024 stays "1024 Bytes" and 1025
    // becomes "1 KB". Values are rounded to two decimals with trailing zeros dropped. Zero prints
    // as " Bytes" with no digit. The int64 maximum is 2^63 − 1 bytes, which shows as 2^63 / 2^40 =
    // 2^23 = 8388608 TB.
    const SizeCase cases[] = {
        {0, " Bytes"},
        {1, "1 Bytes"},
        {-7, "-7 Bytes"},
        {512, "512 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1 KB"},
        {1536, "1.5 KB"},
        {1280, "1.25 KB"},
        {1029, "1 KB"},     // 1.0049 rounds down to 1.00
        {1034, "1.01 KB"},  // 1.0098 rounds up
        {1045, "1.02 KB"},  // 1.0205 rounds to two decimals
        {2047, "2 KB"},     // 1.999 rounds up to a whole number
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {1073741824, "1024 MB"},
        {1073741825, "1 GB"},
        {std::int64_t{3} << 29, "1.5 GB"},
        {std::int64_t{1} << 40, "1024 GB"},
        {(std::int64_t{1} << 40) + 1, "1 TB"},
        {std::numeric_limits<std::int64_t>::max(), "8388608 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSize(c.Bytes, kEnglish), c.Text) << "bytes=" << c.Bytes;
    }
    // Only the decimal separator changes, so 1.5 becomes "1,5".
    LocaleFormats german;
    german.DecimalSeparator = ",";
    EXPECT_EQ(FormatSize(1536, german), "1,5 KB");
}

TEST(FormatTest, FormatCountGroupsByThree) {
    // The int64 minimum has no positive counterpart, so it checks that grouping handles the sign
    // without overflow.
    const struct {
        std::int64_t N;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCount(c.N, kEnglish), c.Text) << "n=" << c.N;
    LocaleFormats german;
    german.ThousandsSeparator = ".";
    EXPECT_EQ(FormatCount(1234567, german), "1.234.567");
}

TEST(FormatTest, FormatElapsedAndBack) {
    // Each unit prints two zero-padded digits followed by a space. Anything under one second,
    // including 0 and negative values, prints "0.5s". Reading back takes only two digits before
    // each unit letter, so "123d " counts as 23 days. The int32 maximum, 2147483647 ms, is 2147483
    // s = 24·86400 + 20·3600 + 31·60 + 23.
    const struct {
        std::int64_t Ms;
        const char* Text;
        std::int32_t Seconds;  // what ElapsedTextToSeconds reads back
    } cases[] = {
        {3723000, "01h 02m 03s ", 3723},
        {90061000, "01d 01h 01m 01s ", 90061},
        {60000, "01m ", 60},
        {86400000, "01d ", 86400},
        {59999, "59s ", 59},
        {400, "0.5s", 0},
        {999, "0.5s", 0},
        {0, "0.5s", 0},
        {-5000, "0.5s", 0},
        {std::int64_t{123} * 86400 * 1000, "123d ", 23 * 86400},  // only two digits per unit are read
        {std::numeric_limits<std::int32_t>::max(), "24d 20h 31m 23s ", 2147483},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatElapsed(c.Ms, kEnglish), c.Text) << "ms=" << c.Ms;
        EXPECT_EQ(ElapsedTextToSeconds(c.Text), c.Seconds) << "text='" << c.Text << "'";
    }
    LocaleFormats german;
    german.DecimalSeparator = ",";
    EXPECT_EQ(FormatElapsed(10, german), "0,5s");
}

TEST(FormatTest, ElapsedTextToSecondsOddTexts) {
    const struct {
        const char* Text;
        std::int32_t Seconds;
    } cases[] = {
        {"", 0}, {"0s", 0}, {"-", 0}, {"5s", 0}, {"05s", 5}, {"xxh 10m ", 600}, {"d", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ElapsedTextToSeconds(c.Text), c.Seconds) << "text='" << c.Text << "'";
}

TEST(FormatTest, LocalUnixSecondsKnownDates) {
    const struct {
        LocalDateTime Dt;
        std::int64_t Seconds;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, 0},
        {{1969, 12, 31, 23, 59, 59}, -1},
        {{2000, 2, 29, 12, 0, 0}, 951825600},
        {{2000, 3, 1, 0, 0, 0}, 951868800},
        {{1900, 3, 1, 0, 0, 0}, -2203891200},  // 1900 is no leap year
        {{1600, 2, 29, 0, 0, 0}, -11670998400},
        {{2038, 1, 19, 3, 14, 8}, 2147483648},
        {{9999, 12, 31, 23, 59, 59}, 253402300799},
        {{1, 1, 1, 0, 0, 0}, -62135596800},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLocalUnixSeconds(c.Dt), c.Seconds) << c.Dt.Year << "-" << c.Dt.Month << "-" << c.Dt.Day;
        EXPECT_EQ(FromLocalUnixSeconds(c.Seconds), c.Dt) << "seconds=" << c.Seconds;
    }
    // A month past December carries into the next year.
    EXPECT_EQ(ToLocalUnixSeconds({2023, 13, 1, 0, 0, 0}), ToLocalUnixSeconds({2024, 1, 1, 0, 0, 0}));
}

TEST(FormatTest, LocalUnixSecondsRoundTripsOverWideRange) {
    // A stride that is not a divisor of a day visits every time of day and many leap days.
    for (std::int64_t s = -80'000'000'000; s <= 80'000'000'000; s += 7'777'777) {
        ASSERT_EQ(ToLocalUnixSeconds(FromLocalUnixSeconds(s)), s);
    }
}

TEST(FormatTest, ExtremeTimesFromDamagedLinesFormatWithoutOverflow) {
    // Any 64-bit value can stand in the time field of a damaged index line.
    for (std::int64_t s : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1,
                           std::numeric_limits<std::int64_t>::max(), -(std::int64_t{1} << 62) - 1}) {
        const LocalDateTime dt = FromLocalUnixSeconds(s);
        EXPECT_TRUE(dt.Month >= 1 && dt.Month <= 12 && dt.Day >= 1 && dt.Day <= 31) << s;
        EXPECT_TRUE(dt.Hour >= 0 && dt.Hour < 24 && dt.Minute >= 0 && dt.Minute < 60 && dt.Second >= 0 &&
                    dt.Second < 60)
            << s;
        // The year saturates at INT_MIN or INT_MAX, while every other field stays within its
        // normal range.
        EXPECT_EQ(dt.Year, s < 0 ? INT_MIN : INT_MAX) << s;
        EXPECT_FALSE(FormatDateTime(s).empty());
    }
}

TEST(FormatTest, FileTimeShiftsByStartupOffset) {
    LocaleFormats lf;
    lf.UtcOffsetSeconds = 7200;
    // The offset is added to the file time: 1000 + 7200 = 8200.
    EXPECT_EQ(FileTimeToLocalUnixSeconds(1000, lf), 8200);
    lf.UtcOffsetSeconds = -18000;
    EXPECT_EQ(FileTimeToLocalUnixSeconds(0, lf), -18000);
    lf.UtcOffsetSeconds = 3600;
    // The addition saturates, so the maximum plus 3600 stays the maximum instead of wrapping.
    EXPECT_EQ(FileTimeToLocalUnixSeconds(std::numeric_limits<std::int64_t>::max(), lf),
              std::numeric_limits<std::int64_t>::max());
}

TEST(FormatTest, NowIsUtcPlusCurrentOffset) {
    const std::int64_t utc = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = NowLocalUnixSeconds();
    const std::int64_t diff = now - utc - SystemUtcOffsetSeconds();
    // The two clock reads may fall on either side of a second tick, hence the tolerance of a few
    // seconds.
    EXPECT_GE(diff, -2);
    EXPECT_LE(diff, 2);
}

TEST(FormatTest, FormatDateTimePatterns) {
    const std::int64_t afternoon = ToLocalUnixSeconds({2023, 4, 5, 14, 3, 9});
    const std::int64_t midnight = ToLocalUnixSeconds({2023, 4, 5, 0, 0, 0});
    const std::int64_t morning = ToLocalUnixSeconds({2023, 4, 5, 0, 0, 1});
    // A time of exactly midnight prints the date alone. One second later, the time is shown.
    EXPECT_EQ(FormatDateTime(afternoon, kEnglish), "05/04/2023 14:03:09");
    EXPECT_EQ(FormatDateTime(midnight, kEnglish), "05/04/2023");
    EXPECT_EQ(FormatDateTime(morning, kEnglish), "05/04/2023 00:00:01");

    LocaleFormats us;
    us.ShortDate = "M/d/yy";
    us.LongTime = "h:mm:ss AP";
    // "h" is a 12-hour clock and "AP" an upper-case AM/PM marker, so hour 0 prints as 12 AM.
    EXPECT_EQ(FormatDateTime(afternoon, us), "4/5/23 2:03:09 PM");
    EXPECT_EQ(FormatDateTime(morning, us), "4/5/23 12:00:01 AM");

    const LocalDateTime dt{2023, 4, 5, 9, 7, 6};
    const struct {
        const char* Pattern;
        const char* Text;
    } cases[] = {
        {"yyyy-MM-dd", "2023-04-05"}, {"d.M.yy", "5.4.23"},     {"HH:mm:ss", "09:07:06"},
        {"H:m:s", "9:7:6"},           {"hh:mm ap", "09:07 am"}, {"'at' HH 'o''clock'", "at 09 o'clock"},
        {"dd'' y", "05' y"},
    };
    // Quoted text is copied literally, and '' gives a single quote. Lower-case "ap" prints "am".
    for (const auto& c : cases) EXPECT_EQ(FormatPattern(dt, c.Pattern), c.Text) << "pattern=" << c.Pattern;
}

TEST(FormatTest, CountCharCountsBytes) {
    EXPECT_EQ(CountChar("", '/'), 0);
    EXPECT_EQ(CountChar("/home/u/", '/'), 3);
    // Counting is by byte, so embedded NULs count like any other character.
    EXPECT_EQ(CountChar(std::string("a\0b\0", 4), '\0'), 2);
}

TEST(FormatTest, CurrentLocaleIsReplaceable) {
    const LocaleFormats saved = CurrentLocale();
    LocaleFormats lf;
    lf.ThousandsSeparator = " ";
    SetCurrentLocale(lf);
    EXPECT_EQ(FormatCount(1000), "1 000");
    // The saved locale is restored so later tests see the default separators again.
    SetCurrentLocale(saved);
    EXPECT_EQ(FormatCount(1000), "1,000");
}

}  // namespace
}  // namespace marl
