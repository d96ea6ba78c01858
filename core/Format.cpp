/*
 * Turns integers into display texts (byte sizes, grouped counts, elapsed durations, date-times)
 * that follow a process-wide LocaleFormats. It also converts between broken-down local dates and a
 * count of seconds that treats local time as if it were UTC. A date-time goes from FormatDateTime
 * to FromLocalUnixSeconds, which floor-divides into days and calls CivilFromDays, then to
 * FormatPattern, which walks pattern letters and quoted literals. The locale lives in one
 * function-local static: SetCurrentLocale overwrites it, and every default argument reads whatever
 * was set last. Digits come from AppendUnsigned or AppendSigned, which left-pad with zeros to a
 * minimum width.
 */
#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <ctime>
#include <limits>

#include "core/Text.h"

namespace marl {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// One instance, created with LocaleFormats' defaults on first use; CurrentLocale and
// SetCurrentLocale both reach it only through here.
LocaleFormats& LocaleStorage() {
    static LocaleFormats formats;
    return formats;
}

// Floor division and modulo: the calendar math must round towards minus infinity so
// that times before 1970 land on the right day.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division truncates towards zero, so a nonzero remainder with mixed signs needs one step
    // down: FloorDiv(-1, 86400) is -1, not 0, and FloorMod(-1, 86400) is 86399.
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// Days from 1970-01-01 to a proleptic Gregorian date (month 1..12), counted in 400-year eras.
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Counting the year from March puts the leap day last, so the day-of-year formula needs no
    // leap test. Trace 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                                   // 0..399
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // 0..365
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // 0..146096
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    std::int64_t Year;
    int Month;
    int Day;
};

// Inverse of DaysFromCivil. Trace z=0: z=719468, era=4, doe=135080, yoe=369, doy=306, mp=10, d=1,
// m=1, year=369+1600+1 = 1970.
constexpr CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;                                       // 0..146096
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0..365
    const std::int64_t mp = (5 * doy + 2) / 153;                                     // 0..11
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // The builtin stores the wrapped sum and reports overflow. Overflow can only go in the
    // direction of b's sign, so that sign picks the bound to return.
    if (__builtin_add_overflow(a, b, &r)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

void AppendUnsigned(std::string& out, std::uint64_t v, size_t minDigits = 1) {
    // 24 bytes hold the 20 digits of the largest 64-bit unsigned value.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    const size_t len = static_cast<size_t>(res.ptr - buf);
    // Zeros go before the digits, so 7 with minDigits 2 writes "07".
    if (len < minDigits) out.append(minDigits - len, '0');
    out.append(buf, len);
}

void AppendSigned(std::string& out, std::int64_t v, size_t minDigits = 1) {
    if (v < 0) {
        out.push_back('-');
        // Negating in unsigned arithmetic gives INT64_MIN's magnitude, 9223372036854775808,
        // without signed overflow.
        AppendUnsigned(out, 0 - static_cast<std::uint64_t>(v), minDigits);
    } else {
        AppendUnsigned(out, static_cast<std::uint64_t>(v), minDigits);
    }
}

// The "#.##" pattern for a non-negative value given in hundredths: at most two decimals,
// no trailing zeros, no separator when the fraction is zero, no leading zero before it.
void AppendHundredths(std::string& out, std::uint64_t hundredths, const LocaleFormats& lf) {
    const std::uint64_t whole = hundredths / 100;
    std::uint64_t frac = hundredths % 100;
    if (whole != 0) AppendUnsigned(out, whole);
    if (frac == 0) return;
    out += lf.DecimalSeparator;
    // A fraction of 50 writes "5" and one of 5 writes "05": 150 gives "1.5", 105 gives "1.05", and
    // 5 gives ".05" because a zero whole part is left out.
    if (frac % 10 == 0) {
        AppendUnsigned(out, frac / 10);
    } else {
        AppendUnsigned(out, frac, 2);
    }
}

// Pattern runs: a letter repeated; the longest documented token wins, the rest is literal.
size_t RunLength(std::string_view p, size_t i) {
    size_t j = i;
    while (j < p.size() && p[j] == p[i]) ++j;
    return j - i;
}

// Copies the quoted literal that opens at pattern[open]; inside it, two quotes write one.
// Returns the index after the closing quote (or the end when it is missing).
size_t AppendQuoted(std::string& out, std::string_view pattern, size_t open) {
    // Two adjacent quotes at the opening position are an escaped quote, not a literal: "''" writes
    // one quote and consumes both.
    if (open + 1 < pattern.size() && pattern[open + 1] == '\'') {
        out.push_back('\'');
        return open + 2;
    }
    size_t i = open + 1;
    while (i < pattern.size()) {
        if (pattern[i] == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out.push_back('\'');
                i += 2;
                continue;
            }
            return i + 1;
        }
        out.push_back(pattern[i++]);
    }
    return i;
}

bool HasAmPm(std::string_view pattern) {
    // The search covers the whole pattern, quoted literals included. Any match switches 'h' to the
    // 12-hour clock for every 'h' in the pattern.
    return pattern.find("AP") != std::string_view::npos || pattern.find("ap") != std::string_view::npos;
}

}  // namespace

const LocaleFormats& CurrentLocale() {
    return LocaleStorage();
}

void SetCurrentLocale(const LocaleFormats& formats) {
    LocaleStorage() = formats;
}

std::int64_t SystemUtcOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // When localtime_r fails, the offset is 0, so times show as UTC. tm_gmtoff is the offset in
    // force at this instant only.
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

std::int64_t ToLocalUnixSeconds(const LocalDateTime& dt) {
    // Months outside 1..12 carry into the year, so the day count stays well defined.
    const std::int64_t monthIndex = static_cast<std::int64_t>(dt.Month) - 1;
    // Month 13 of 2020 becomes January 2021, and month 0 becomes December of the year before. Day
    // and time fields are added linearly, so Day 0 lands on the previous month's last day.
    const std::int64_t year = static_cast<std::int64_t>(dt.Year) + FloorDiv(monthIndex, 12);
    const std::int64_t month = FloorMod(monthIndex, 12) + 1;
    const std::int64_t days = DaysFromCivil(year, month, dt.Day);
    return days * kSecondsPerDay + static_cast<std::int64_t>(dt.Hour) * 3600 +
           static_cast<std::int64_t>(dt.Minute) * 60 + dt.Second;
}

LocalDateTime FromLocalUnixSeconds(std::int64_t seconds) {
    // A time read from a damaged line may be anything a 64-bit integer holds. Beyond about
    // ±146 billion years the day arithmetic below would overflow, and every year an int holds
    // lies well inside, so the value is clamped first.
    constexpr std::int64_t kLimit = std::int64_t{1} << 62;
    seconds = std::clamp(seconds, -kLimit, kLimit);
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // secOfDay always lies in 0..86399: seconds = -1 gives day -1 and 86399, which is 1969-12-31
    // 23:59:59.
    const std::int64_t secOfDay = FloorMod(seconds, kSecondsPerDay);
    const CivilDate date = CivilFromDays(days);
    LocalDateTime dt;
    // Exact for every year an int holds (about ±2 billion years); beyond that the year saturates.
    dt.Year = static_cast<int>(std::clamp<std::int64_t>(date.Year, INT_MIN, INT_MAX));
    dt.Month = date.Month;
    dt.Day = date.Day;
    dt.Hour = static_cast<int>(secOfDay / 3600);
    dt.Minute = static_cast<int>(secOfDay / 60 % 60);
    dt.Second = static_cast<int>(secOfDay % 60);
    return dt;
}

std::int64_t FileTimeToLocalUnixSeconds(std::int64_t unixTime, const LocaleFormats& lf) {
    // Saturates instead of wrapping when a corrupt file time lies near the int64 limits.
    return SaturatingAdd(unixTime, lf.UtcOffsetSeconds);
}

std::int64_t NowLocalUnixSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, the UTC time is returned unshifted.
    if (localtime_r(&now, &local) == nullptr) return static_cast<std::int64_t>(now);
    return SaturatingAdd(static_cast<std::int64_t>(now), static_cast<std::int64_t>(local.tm_gmtoff));
}

std::string FormatSize(std::int64_t bytes, const LocaleFormats& lf) {
    struct Unit {
        std::int64_t Divisor;
        const char* Text;
    };
    static constexpr Unit kUnits[] = {
        {std::int64_t{1} << 40, " TB"}, {std::int64_t{1} << 30, " GB"}, {std::int64_t{1} << 20, " MB"}, {1024, " KB"}};
    std::string out;
    for (const Unit& unit : kUnits) {
        // The test is strictly greater, so exactly 1024 stays "1024 Bytes". Negative sizes pass no
        // test and fall through to whole bytes.
        if (bytes > unit.Divisor) {
            // Integer rounding, half away from zero, in hundredths of the unit: exact for any size.
            const auto n = static_cast<std::uint64_t>(bytes);
            const auto d = static_cast<std::uint64_t>(unit.Divisor);
            // Adding d before dividing by 2d rounds half up. 1536 bytes: 1*100 +
            // (512*200+1024)/2048 = 150, giving "1.5 KB". 1048575 bytes gives 102400 hundredths,
            // "1024 KB", because the rounded value can reach the next unit without switching to
            // it.
            const std::uint64_t hundredths = n / d * 100 + ((n % d) * 200 + d) / (2 * d);
            AppendHundredths(out, hundredths, lf);
            out += unit.Text;
            return out;
        }
    }
    // Whole bytes: never a fraction; 0 writes no digit at all.
    if (bytes < 0) {
        out.push_back('-');
        AppendUnsigned(out, 0 - static_cast<std::uint64_t>(bytes));
    } else if (bytes > 0) {
        AppendUnsigned(out, static_cast<std::uint64_t>(bytes));
    }
    out += " Bytes";
    return out;
}

std::string FormatCount(std::int64_t n, const LocaleFormats& lf) {
    char buf[24];
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    const size_t len = static_cast<size_t>(res.ptr - buf);
    std::string out;
    if (n < 0) out.push_back('-');
    for (size_t i = 0; i < len; ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three. For 1234567 (7 digits) that happens at i=1 and i=4, giving "1,234,567".
        if (i != 0 && (len - i) % 3 == 0) out += lf.ThousandsSeparator;
        out.push_back(buf[i]);
    }
    return out;
}

std::string FormatElapsed(std::int64_t ms, const LocaleFormats& lf) {
    std::string out;
    if (ms > 0) {
        const std::int64_t s = ms / 1000;
        const std::int64_t t = s / 60;
        const std::int64_t h = t / 60;
        // The parts are days, hours mod 24, minutes mod 60 and seconds mod 60. Zero parts are
        // skipped and each kept part has two digits plus a blank: 90061000 ms gives "01d 01h 01m
        // 01s ", ending in a blank.
        const std::int64_t parts[4] = {h / 24, h % 24, t % 60, s % 60};
        static constexpr const char* kUnits[4] = {"d ", "h ", "m ", "s "};
        for (int i = 0; i < 4; ++i) {
            if (parts[i] > 0) {
                AppendSigned(out, parts[i], 2);
                out += kUnits[i];
            }
        }
    }
    // Anything under one second, including zero and negative input, writes "0.5s" with the
    // locale's separator.
    if (out.empty()) out = "0" + lf.DecimalSeparator + "5s";
    return out;
}

std::int32_t ElapsedTextToSeconds(std::string_view text) {
    if (text.empty()) return 0;
    static constexpr struct {
        char Letter;
        std::int64_t Seconds;
    } kUnits[] = {{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}};
    std::int64_t total = 0;
    for (const auto& unit : kUnits) {
        // Only the first occurrence of each letter counts, and the two characters before it are
        // read, or the first two when it sits at position 0 or 1. "01d 02h 03m 04s " gives
        // 86400+7200+180+4 = 93784.
        const size_t pos = text.find(unit.Letter);
        if (pos == std::string_view::npos) continue;
        const std::string_view field = pos < 2 ? text.substr(0, 2) : text.substr(pos - 2, 2);
        // Two characters hold at most "99" or "-9", so the sum cannot overflow.
        total += ParseInt64(field).value_or(0) * unit.Seconds;
    }
    return static_cast<std::int32_t>(total);
}

std::string FormatPattern(const LocalDateTime& dt, std::string_view pattern) {
    const bool twelveHour = HasAmPm(pattern);
    // Hours 0 and 12 both show as 12 on the 12-hour clock.
    const int hour12 = dt.Hour % 12 == 0 ? 12 : dt.Hour % 12;
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const size_t run = RunLength(pattern, i);
        // Quotes are handled before any letter, so letters inside a literal are copied, not
        // formatted.
        if (c == '\'') {
            i = AppendQuoted(out, pattern, i);
            continue;
        }
        // An AP or ap token consumes exactly two characters, and its case picks the case of the
        // output.
        if ((c == 'A' && i + 1 < pattern.size() && pattern[i + 1] == 'P') ||
            (c == 'a' && i + 1 < pattern.size() && pattern[i + 1] == 'p')) {
            const bool pm = dt.Hour >= 12;
            out += c == 'A' ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
            i += 2;
            continue;
        }
        std::int64_t value = 0;
        // For d, M, h, H, m and s, one letter writes no padding and two letters write two digits.
        // Longer runs are consumed two at a time, so "ddd" for day 5 writes "055".
        size_t used = std::min<size_t>(run, 2);  // letters consumed, also the minimum digit count
        switch (c) {
            case 'd':
                value = dt.Day;
                break;
            case 'M':
                value = dt.Month;
                break;
            case 'h':
                value = twelveHour ? hour12 : dt.Hour;
                break;
            case 'H':
                value = dt.Hour;
                break;
            case 'm':
                value = dt.Minute;
                break;
            case 's':
                value = dt.Second;
                break;
            case 'y':
                // yyyy writes the full year padded to four digits. yy and yyy write two digits,
                // and the third y of yyy is copied as a literal. A single y is copied as well.
                if (run >= 4) {
                    used = 4;
                    value = dt.Year;
                } else if (run >= 2) {
                    used = 2;
                    // FloorMod keeps negative years in range: year -1 writes "99".
                    value = FloorMod(dt.Year, 100);
                } else {
                    used = 0;
                }
                break;
            default:
                used = 0;
                break;
        }
        if (used == 0) {
            // Unknown characters, and letters not used as tokens, are copied one at a time.
            out.push_back(c);
            ++i;
            continue;
        }
        AppendSigned(out, value, used);
        i += used;
    }
    return out;
}

std::string FormatDateTime(std::int64_t localUnixSeconds, const LocaleFormats& lf) {
    const LocalDateTime dt = FromLocalUnixSeconds(localUnixSeconds);
    std::string out = FormatPattern(dt, lf.ShortDate);
    // The time is left out only at exactly 00:00:00.
    if (dt.Hour != 0 || dt.Minute != 0 || dt.Second != 0) {
        out.push_back(' ');
        out += FormatPattern(dt, lf.LongTime);
    }
    return out;
}

std::int64_t CountChar(std::string_view text, char c) {
    // BuildTreeLines uses this to count folder separators as depth.
    return static_cast<std::int64_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace marl
