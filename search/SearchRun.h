#pragma once
// The search run: reads the index files of the checked databases, matches every entry against
// the parsed query, applies the date, size, folder and content filters and collects one
// ResultRecord per hit. It runs on the caller's thread and keeps the caller alive through a
// pump callback; clearing AppRunState().SearchingActive (from inside a pump) stops it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/Query.h"
#include "search/ResultRecord.h"

namespace marl {

// One database of the search list, in display order.
struct SearchTarget {
    std::string Title;     // shown in the Database column
    std::string RealName;  // stem of <RealName>.prt / .dbt
    bool Checked = false;
};

struct SearchRequest {
    std::string Query;  // searched trimmed; a blank query finds nothing
    SearchMode Mode = SearchMode::Full;
    bool DateFilter = false;
    std::int64_t BeginDate = 0;  // LocalUnixSeconds; only the day counts, both days included
    std::int64_t EndDate = 0;    // swapped with BeginDate when earlier
    bool SizeFilter = false;
    std::int64_t MinSize = 0;  // bytes, both included; swapped when MinSize > MaxSize
    std::int64_t MaxSize = 0;
    bool ContentFilter = false;
    std::string ContentText;
    bool CaseSensitive = false;  // content only
    bool WholeWords = false;     // content only
};

struct SearchHooks {
    // Lets the caller process pending events; called once at the start, at most every
    // PumpIntervalMs while reading, once before every content test, and now and then while
    // many hits are sorted at the end.
    std::function<void()> Pump;
    // Status code of target i: "01" (or "" for an unchecked row) at the start, then "02"
    // Searching, "03" Stopped, "04" Finish, or "11" Damaged.
    std::function<void(std::size_t target, std::string_view code)> Status;
    // Live check mark of target i, read when the run reaches it; default: SearchTarget::Checked.
    std::function<bool(std::size_t target)> IsChecked;
    // Full path of the file about to be opened by the content test.
    std::function<void(const std::string& fullPath)> Progress;
    // Where the content test reads a hit of database `realName` recorded at `fullPath` (its disk
    // may be mounted elsewhere now); default: at the recorded path.
    std::function<std::string(const std::string& realName, const std::string& fullPath)> ContentPath;
    std::uint32_t PumpIntervalMs = 100;
    std::uint32_t LinesPerClockRead = 1024;  // the clock is not read for every line
};

// A database the run could not read to its end.
struct SearchFailure {
    std::size_t Target = 0;  // index into the targets
    std::string Message;     // names the database, the file and the line, and what to do
};

struct SearchOutcome {
    std::int64_t Found = 0;
    std::int64_t ElapsedMs = 0;
    bool Stopped = false;
    std::vector<SearchFailure> Failures;  // in target order
};

// All failures of a run as one message, one database per line; empty when there were none.
std::string FailureText(const std::vector<SearchFailure>& failures);

// Runs a search over `targets` (index files in `databasesFolder`), replacing the rows of
// `results` and sorting them by extension at the end. Sets SearchingActive for the run and
// clears it on every way out. Skips the target whose RealName is CurrentRealName, and gives a
// target up (Finish) when CurrentRealName comes to name it. A database whose index files are
// missing, do not belong together, or hold a malformed line (or a folder number without a
// folder line) is marked "11" (Damaged), its hits are dropped and its error is listed in
// Failures; the other databases are still searched.
SearchOutcome SearchRun(const std::string& databasesFolder, const std::vector<SearchTarget>& targets,
                        const SearchRequest& request, ResultList& results, const SearchHooks& hooks = {});

// True while an index run writes: a live run's marker file is in the databases folder. A marker
// whose run is over is removed on the way (see core/RunMarker.h).
bool IndexMarkerExists(const std::string& databasesFolder);

// The size and date limits of a request as every search tests them: bytes and local days
// (see LocalDayOf), the lower end first whichever way round the user gave them.
struct RequestLimits {
    std::int64_t MinSize = 0;
    std::int64_t MaxSize = 0;
    std::int64_t BeginDay = 0;
    std::int64_t EndDay = 0;
};
RequestLimits LimitsOf(const SearchRequest& request);
// The day, counted from 1970-01-01, on which a local time (LocalUnixSeconds) falls. Inline: the
// date filter asks it for every entry.
inline std::int64_t LocalDayOf(std::int64_t localSeconds) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    const std::int64_t day = localSeconds / kSecondsPerDay;
    return (localSeconds % kSecondsPerDay < 0) ? day - 1 : day;
}

// Factors of the size unit lists: Bytes, KB, MB, GB, TB.
inline constexpr std::int64_t kSizeUnitFactors[] = {1, 1024, 1024LL * 1024, 1024LL * 1024 * 1024,
                                                    1024LL * 1024 * 1024 * 1024};
// A size limit in bytes from the decimal text of a size edit and a unit index (0..4); an empty
// text counts as 0. Throws marl::Error for anything but digits, an unknown unit, or a product
// beyond the 64-bit range.
std::int64_t SizeLimitBytes(std::string_view number, int unitIndex);

}  // namespace marl
