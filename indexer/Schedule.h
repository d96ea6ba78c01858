#pragma once
// Schedule arithmetic of a database: the reference instant, the due test of the schedule
// timer and the step to the next instant of the series after an index run.
// All instants are LocalUnixSeconds.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/DatabaseEntry.h"

namespace marl {

// Step units of TimeEvery.
enum class ScheduleUnit : int { Minute = 0, Hour = 1, Day = 2, Month = 3 };

// The row's reference instant: the date part of StartDate plus the time of day of StartTime.
// Empty when either is not a whole number or lies outside the years 1 to 9999.
std::optional<std::int64_t> ScheduleDue(const DatabaseEntry& row);

// The first instant of the series due, due + every units, due + 2·every units … that is not
// earlier than `now`; `due` itself when it is not earlier. A month step keeps the day of the
// month, or takes the month's last day when the month is shorter, and the next step starts
// from that date. Empty when every < 1, the unit is not 0..3, or the result would leave
// the years 1 to 9999: such a series never reaches `now`.
std::optional<std::int64_t> NextDue(std::int64_t due, std::int64_t every, int unit, std::int64_t now);
// The same for a row's Every, TimeEvery and reference instant; empty when any is unusable.
std::optional<std::int64_t> NextDue(const DatabaseEntry& row, std::int64_t now);

// After indexing a row (scheduled or not): StartDate and StartTime := NextDue(row, now).
// A row whose schedule is unusable keeps both fields; returns false then.
bool AdvanceSchedule(DatabaseEntry& row, std::int64_t now);

// The row is scheduled: ScheduledText is the current interface text "Yes".
bool IsScheduled(const DatabaseEntry& row);

// A scheduled row whose schedule is usable and whose reference instant is strictly earlier
// than `now`. Rows with an unusable schedule are never due (they could never be advanced).
bool IsDue(const DatabaseEntry& row, std::int64_t now);

// One tick of the schedule timer over the rows: SheduledRun := "True" on every due row,
// "False" on all others. Returns whether some row is due.
bool MarkDueRows(std::vector<DatabaseEntry>& rows, std::int64_t now);

}  // namespace marl
