// Schedule arithmetic: the series of instants, the due test and rows that cannot be scheduled.

#include <gtest/gtest.h>

#include "core/Format.h"
#include "indexer/Schedule.h"
#include "settings/UiText.h"

namespace marl {
namespace {

// Builds the instant from local calendar fields, so every case below is read in local time; hours,
// minutes and seconds default to midnight.
std::int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return ToLocalUnixSeconds({y, mo, d, h, mi, s});
}

// Unit 0 steps minutes, 1 hours, 2 days and 3 months. Expected stays empty when the step or unit
// cannot make a series or would pass year 9999 or overflow.
struct NextDueCase {
    const char* What;
    std::int64_t Due;
    std::int64_t Every;
    int Unit;
    std::int64_t Now;
    std::optional<std::int64_t> Expected;
};

// NextDue returns the first instant of Due + k·Every at or after Now. For example, from 10:00
// every 15 minutes with Now at 10:31, the series runs 10:00, 10:15, 10:30, 10:45, giving 10:45. A
// Due still ahead of Now is returned unchanged. Month steps clamp day 31 to the month's last day,
// and the clamped day carries on: from Jan 31 the series runs Feb 28, then Mar 28.
TEST(Schedule, NextDueSteps) {
    const NextDueCase cases[] = {
        {"minutes", At(2024, 5, 1, 10, 0), 15, 0, At(2024, 5, 1, 10, 31), At(2024, 5, 1, 10, 45)},
        {"hours across midnight", At(2024, 5, 1, 20, 0), 12, 1, At(2024, 5, 2, 9, 0), At(2024, 5, 2, 20, 0)},
        {"days", At(2024, 5, 1, 3, 0), 1, 2, At(2024, 5, 8, 12, 0), At(2024, 5, 9, 3, 0)},
        {"now on an instant of the series", At(2024, 5, 1, 3, 0), 1, 2, At(2024, 5, 3, 3, 0), At(2024, 5, 3, 3, 0)},
        {"due in the future stays", At(2030, 1, 1), 1, 0, At(2024, 1, 1), At(2030, 1, 1)},
        {"due equal to now stays", At(2024, 1, 1), 1, 0, At(2024, 1, 1), At(2024, 1, 1)},
        {"far in the past, minutes", At(1, 1, 1), 1, 0, At(2024, 6, 1, 12, 0, 30), At(2024, 6, 1, 12, 1)},
        {"before 1970", At(1960, 3, 1, 6, 0), 7, 2, At(1960, 3, 20), At(1960, 3, 22, 6, 0)},
        {"month end to February", At(2023, 1, 31, 8, 0), 1, 3, At(2023, 2, 1), At(2023, 2, 28, 8, 0)},
        {"short month day carries on", At(2023, 1, 31, 8, 0), 1, 3, At(2023, 3, 1), At(2023, 3, 28, 8, 0)},
        {"leap February", At(2024, 1, 31), 1, 3, At(2024, 4, 15), At(2024, 4, 29)},
        {"quarterly across a year", At(2023, 11, 30), 3, 3, At(2024, 1, 1), At(2024, 2, 29)},
        {"yearly from a leap day", At(2020, 2, 29), 12, 3, At(2021, 1, 1), At(2021, 2, 28)},
        {"step count zero", At(2024, 1, 1), 0, 0, At(2024, 2, 1), std::nullopt},
        {"negative step count", At(2024, 1, 1), -3, 1, At(2024, 2, 1), std::nullopt},
        {"unit above 3", At(2024, 1, 1), 1, 4, At(2024, 2, 1), std::nullopt},
        {"negative unit", At(2024, 1, 1), 1, -1, At(2024, 2, 1), std::nullopt},
        {"step beyond year 9999", At(2024, 1, 1), 5000000000000, 2, At(2024, 2, 1), std::nullopt},
        {"months beyond year 9999", At(2024, 1, 1), 100000000, 3, At(2024, 2, 1), std::nullopt},
        {"step overflowing 64 bits", At(2024, 1, 1), INT64_MAX / 2, 1, At(2024, 2, 1), std::nullopt},
    };
    // What labels the failing case in the output.
    for (const auto& c : cases) {
        EXPECT_EQ(NextDue(c.Due, c.Every, c.Unit, c.Now), c.Expected) << c.What;
    }
}

// The text and type mark the row as scheduled. Every and the unit are stored as text, so the
// parsing of bad values can be tested too.
DatabaseEntry ScheduledRow(std::string every, std::string unit, std::int64_t date, std::int64_t time) {
    DatabaseEntry row;
    row.ScheduledText = UiText("vCap4120");
    row.TypeSheduled = "1";
    row.Every = std::move(every);
    row.TimeEvery = std::move(unit);
    row.StartDate = std::to_string(date);
    row.StartTime = std::to_string(time);
    return row;
}

// The date comes from the day of StartDate (2024-05-01) and the time of day from StartTime
// (03:00:05). Together they give 2024-05-01 03:00:05.
TEST(Schedule, ReferenceInstantJoinsTheDateOfOneFieldAndTheTimeOfTheOther) {
    DatabaseEntry row = ScheduledRow("1", "2", At(2024, 5, 1, 17, 45, 10), At(1999, 12, 31, 3, 0, 5));
    EXPECT_EQ(ScheduleDue(row), At(2024, 5, 1, 3, 0, 5));
    row.StartDate = std::to_string(At(1969, 7, 20, 20, 17));  // negative values floor to their day
    EXPECT_EQ(ScheduleDue(row), At(1969, 7, 20, 3, 0, 5));
}

// The reference instant is May 1 at 06:30, stepping hourly. With now at 09:00 the series runs
// 07:30, 08:30, 09:30. Both fields then take the full instant 09:30.
TEST(Schedule, AdvanceMovesBothFieldsToTheNextInstant) {
    DatabaseEntry row = ScheduledRow("1", "1", At(2024, 5, 1), At(2024, 4, 1, 6, 30));
    ASSERT_TRUE(AdvanceSchedule(row, At(2024, 5, 1, 9, 0)));
    EXPECT_EQ(row.StartDate, std::to_string(At(2024, 5, 1, 9, 30)));
    EXPECT_EQ(row.StartTime, row.StartDate);
}

// Each row has a zero, negative, empty or non-numeric count, or a unit outside 0..3 or not a
// number. A row that cannot be scheduled is never due, and advancing it fails without touching its
// fields.
TEST(Schedule, UnusableScheduleIsNeverDueAndKeepsItsFields) {
    const std::int64_t start = At(2020, 1, 1, 3, 0);
    const std::int64_t now = At(2024, 1, 1);
    const DatabaseEntry rows[] = {
        ScheduledRow("0", "2", start, start),   ScheduledRow("-1", "2", start, start),
        ScheduledRow("1", "7", start, start),   ScheduledRow("", "2", start, start),
        ScheduledRow("abc", "2", start, start), ScheduledRow("1", "x", start, start),
    };
    // Each row is taken by copy, so AdvanceSchedule changes only the copy, whose fields are then
    // checked.
    for (DatabaseEntry row : rows) {
        EXPECT_FALSE(IsDue(row, now)) << row.Every << "/" << row.TimeEvery;
        EXPECT_FALSE(AdvanceSchedule(row, now));
        EXPECT_EQ(row.StartDate, std::to_string(start));
        EXPECT_EQ(row.StartTime, std::to_string(start));
    }
    // A start date that is not a number is refused the same way and kept as written.
    DatabaseEntry notANumber = ScheduledRow("1", "2", start, start);
    notANumber.StartDate = "soon";
    EXPECT_FALSE(IsDue(notANumber, now));
    EXPECT_FALSE(AdvanceSchedule(notANumber, now));
    EXPECT_EQ(notANumber.StartDate, "soon");
}

// A row whose instant equals now is not yet due; only rows strictly past it are marked.
TEST(Schedule, MarkDueRowsMarksOnlyScheduledRowsStrictlyPastTheirInstant) {
    const std::int64_t now = At(2024, 6, 1, 12, 0);
    std::vector<DatabaseEntry> rows = {
        ScheduledRow("1", "2", At(2024, 6, 1), At(2024, 6, 1, 11, 59, 59)),  // one second ago
        ScheduledRow("1", "2", At(2024, 6, 1), At(2024, 6, 1, 12, 0)),       // exactly now
        ScheduledRow("1", "2", At(2024, 1, 1), At(2024, 1, 1)),              // long ago
        ScheduledRow("1", "2", At(2024, 1, 1), At(2024, 1, 1)),              // long ago, "No"
    };
    rows[3].ScheduledText = UiText("vCap4110");
    rows[3].TypeSheduled = "0";
    // The result is true when at least one row was marked.
    EXPECT_TRUE(MarkDueRows(rows, now));
    EXPECT_EQ(rows[0].SheduledRun, "True");
    EXPECT_EQ(rows[1].SheduledRun, "False");
    EXPECT_EQ(rows[2].SheduledRun, "True");
    EXPECT_EQ(rows[3].SheduledRun, "False");

    // The erases leave only the original rows 1 and 3: one exactly at now, one unscheduled.
    // Neither is due, so MarkDueRows returns false.
    rows.erase(rows.begin(), rows.begin() + 1);
    rows.erase(rows.begin() + 1);
    EXPECT_FALSE(MarkDueRows(rows, now));
}

}  // namespace
}  // namespace marl
