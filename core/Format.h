#pragma once
// Number, size, duration and date-time texts, and the one time unit every stored time uses.

#include <cstdint>
#include <string>
#include <string_view>

namespace marl {

// The locale data the texts follow. The window fills it from the system locale once at
// start-up; tests and the companion use the English defaults.
// Date and time patterns use the letters d dd M MM yy yyyy h hh H HH m mm s ss AP ap.
struct LocaleFormats {
    std::string DecimalSeparator = ".";
    std::string ThousandsSeparator = ",";
    std::string ShortDate = "dd/MM/yyyy";
    std::string LongTime = "HH:mm:ss";
    std::int64_t UtcOffsetSeconds = 0;  // local time minus UTC, taken once at start-up
};

// The process-wide locale in force; defaults to the English one above.
const LocaleFormats& CurrentLocale();
void SetCurrentLocale(const LocaleFormats& formats);
// The local zone's offset from UTC right now, in seconds (for filling UtcOffsetSeconds).
std::int64_t SystemUtcOffsetSeconds();

// A broken-down local date-time, no zone attached.
struct LocalDateTime {
    int Year = 1970, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

// LocalUnixSeconds: seconds from 1970-01-01 00:00:00 to a local wall-clock date-time,
// counted as if that local time were UTC.
std::int64_t ToLocalUnixSeconds(const LocalDateTime& dt);
LocalDateTime FromLocalUnixSeconds(std::int64_t seconds);
// A file's true Unix time shifted by the start-up offset.
std::int64_t FileTimeToLocalUnixSeconds(std::int64_t unixTime, const LocaleFormats& lf = CurrentLocale());
// The current local date-time in LocalUnixSeconds.
std::int64_t NowLocalUnixSeconds();

std::string FormatSize(std::int64_t bytes, const LocaleFormats& lf = CurrentLocale());
std::string FormatCount(std::int64_t n, const LocaleFormats& lf = CurrentLocale());
// Milliseconds are 64-bit so that runs longer than 24.8 days format correctly.
std::string FormatElapsed(std::int64_t ms, const LocaleFormats& lf = CurrentLocale());
std::int32_t ElapsedTextToSeconds(std::string_view text);
// Short date, a blank and long time; only the date when the time is 00:00:00.
std::string FormatDateTime(std::int64_t localUnixSeconds, const LocaleFormats& lf = CurrentLocale());
// Formats one date or time pattern (see LocaleFormats).
std::string FormatPattern(const LocalDateTime& dt, std::string_view pattern);

std::int64_t CountChar(std::string_view text, char c);

}  // namespace marl
