/*
 * Turns a row's StartDate, StartTime, Every and TimeEvery text into instants. ScheduleDue builds
 * the reference instant, and NextDue steps it forward until it is not earlier than now. The step
 * is a fixed number of seconds for minutes, hours and days, or calendar months in StepMonths.
 * AdvanceSchedule writes the stepped instant back after a run. IsDue and MarkDueRows use the same
 * functions, so a row counts as due only when it could also be advanced.
 */
#include "indexer/Schedule.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59: the instants a date picker can hold.
constexpr std::int64_t kFirstInstant = -62135596800;
constexpr std::int64_t kLastInstant = 253402300799;

bool InRange(std::int64_t t) {
    return t >= kFirstInstant && t <= kLastInstant;
}

// Rounds toward minus infinity, unlike plain /. For example, FloorDiv(-1, 86400) is -1 while -1 /
// 86400 is 0, so an instant one second before 1970 still falls in its own day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::optional<std::int64_t> ParseInstant(const std::string& text) {
    auto value = ParseInt64(text);
    if (!value || !InRange(*value)) return std::nullopt;
    return value;
}

bool IsLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month must be 1 to 12; StepMonths always passes that range.
int DaysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Works on a month index year·12 + month − 1, so carrying into the next year is plain division.
// For example, 31 January stepped by 1 gives 28 or 29 February, and then 28 March, because day
// never grows back.
std::optional<std::int64_t> StepMonths(std::int64_t due, std::int64_t every, std::int64_t now) {
    LocalDateTime dt = FromLocalUnixSeconds(due);
    std::int64_t monthIndex = std::int64_t{dt.Year} * 12 + (dt.Month - 1);
    int day = dt.Day;  // only ever shrinks: a short month's last day carries on
    std::int64_t current = due;
    while (now > current) {
        // The largest index is December 9999. Refusing any step past it also keeps monthIndex +
        // every from overflowing.
        if (every > (std::int64_t{9999} * 12 + 11) - monthIndex) return std::nullopt;
        monthIndex += every;
        std::int64_t year = monthIndex / 12;
        int month = static_cast<int>(monthIndex % 12) + 1;
        day = std::min(day, DaysInMonth(year, month));
        current = ToLocalUnixSeconds({static_cast<int>(year), month, day, dt.Hour, dt.Minute, dt.Second});
    }
    return current;
}

}  // namespace

// Midnight of StartDate's day plus StartTime's seconds since its own midnight. For example, date
// 90000 and time 3700 give 86400 + 3700 = 90100.
std::optional<std::int64_t> ScheduleDue(const DatabaseEntry& row) {
    auto date = ParseInstant(row.StartDate);
    auto time = ParseInstant(row.StartTime);
    if (!date || !time) return std::nullopt;
    return FloorDiv(*date, kSecondsPerDay) * kSecondsPerDay +
           (*time - FloorDiv(*time, kSecondsPerDay) * kSecondsPerDay);
}

std::optional<std::int64_t> NextDue(std::int64_t due, std::int64_t every, int unit, std::int64_t now) {
    if (every < 1 || unit < 0 || unit > 3 || !InRange(due)) return std::nullopt;
    if (now <= due) return due;
    if (unit == static_cast<int>(ScheduleUnit::Month)) return StepMonths(due, every, now);

    // Indexed 0 to 2 only: unit 3 was sent to StepMonths above.
    static constexpr std::int64_t kUnitSeconds[] = {60, 3600, kSecondsPerDay};
    std::int64_t step = 0;
    std::int64_t gap = 0;
    if (__builtin_mul_overflow(every, kUnitSeconds[unit], &step)) return std::nullopt;
    if (__builtin_sub_overflow(now, due, &gap)) return std::nullopt;
    // Whole steps needed to reach or pass `now`: ceil(gap / step), gap > 0.
    std::int64_t steps = (gap - 1) / step + 1;
    std::int64_t advance = 0;
    std::int64_t result = 0;
    if (__builtin_mul_overflow(steps, step, &advance) || __builtin_add_overflow(due, advance, &result) ||
        !InRange(result))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> NextDue(const DatabaseEntry& row, std::int64_t now) {
    auto every = ParseInt64(row.Every);
    auto unit = ParseInt64(row.TimeEvery);
    auto due = ScheduleDue(row);
    if (!every || !unit || !due || *unit < 0 || *unit > 3) return std::nullopt;
    return NextDue(*due, *every, static_cast<int>(*unit), now);
}

bool AdvanceSchedule(DatabaseEntry& row, std::int64_t now) {
    auto next = NextDue(row, now);
    if (!next) return false;
    row.StartDate = std::to_string(*next);
    // Both fields get the same instant; ScheduleDue reads only its date from one and its time of
    // day from the other.
    row.StartTime = row.StartDate;
    return true;
}

bool IsScheduled(const DatabaseEntry& row) {
    return row.ScheduledText == UiText("vCap4120");
}

bool IsDue(const DatabaseEntry& row, std::int64_t now) {
    if (!IsScheduled(row)) return false;
    auto due = ScheduleDue(row);
    return due && now > *due && NextDue(row, now).has_value();
}

bool MarkDueRows(std::vector<DatabaseEntry>& rows, std::int64_t now) {
    bool anyDue = false;
    for (auto& row : rows) {
        bool due = IsDue(row, now);
        // Every row is rewritten, so a row marked due on an earlier tick drops back to "False"
        // once it is no longer due.
        row.SheduledRun = due ? "True" : "False";
        anyDue = anyDue || due;
    }
    return anyDue;
}

}  // namespace marl
