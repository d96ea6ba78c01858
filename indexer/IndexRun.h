#pragma once
// The index run: rewrites the index files of a set of databases one after the other and
// records each result in its catalogue row. Runs on the caller's thread; `Pump` is called
// once per folder and the run stops when RunState::IndexingActive drops meanwhile.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/DatabaseEntry.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "indexer/IndexProgress.h"

namespace marl {

// What an index run works with. The window passes AppRunState(), its own progress record
// (read by its 250 ms timer) and a pump that processes pending events.
struct IndexEnvironment {
    std::string DatabasesFolder;  // ends with "/"
    RunState& State;
    IndexProgress& Progress;
    std::function<void()> Pump;
    LocaleFormats Locale = CurrentLocale();
};

// Path of the marker file that exists exactly while an index run writes.
std::string MarkerFilePath(const std::string& dbFolder);

// Why a run would not start, tested in this order.
enum class IndexStart {
    Ready,
    DatabasesFolderMissing,  // the databases folder does not exist
    SearchActive,            // "Please, Stop Search"
    NothingToIndex,          // no row checked and not a scheduled run: nothing happens
    MarkerPresent,           // a live run holds the databases folder: "Please, Stop Index"
};
IndexStart CheckIndexStart(const std::string& dbFolder, const RunState& state, const std::vector<DatabaseEntry>& rows);

enum class RowOutcome {
    Indexed,       // index files rewritten (possibly shortened by a stop) and result recorded
    PathNotFound,  // an included folder is missing: status "06", old index and counts kept
};

// Indexes one row: checks its included folders, rewrites its .prt/.dbt files, records counts,
// sizes, times and status "07" (scheduled run) or "08" in the row, then advances its schedule
// (also after a missing folder; a row with an unusable schedule keeps its schedule fields).
// Throws marl::Error naming the file when an index file cannot be written; the row and its
// old index files are then left as they were and no file stays open.
RowOutcome IndexDatabase(DatabaseEntry& row, const IndexEnvironment& env);

struct IndexRunResult {
    bool Refused = false;                   // a live run's marker exists, or another run's files are open
    std::string HeldBy;                     // who holds the marker that refused the run
    std::string ClearedMarker;              // a sentence telling that a stale marker was removed
    bool Stopped = false;                   // a stop request ended the run
    std::vector<std::size_t> Indexed;       // rows indexed, in order
    std::vector<std::size_t> PathNotFound;  // rows whose included folder was missing
};

// Chooses the rows a run takes. Without one, a run takes the checked rows, or in a scheduled
// run (State.ScheduledRun) the rows whose SheduledRun is "True".
using RowFilter = std::function<bool(const DatabaseEntry&)>;

// A whole run: creates the marker file (refusing while a live run holds it; a marker whose run
// is over is removed, see core/RunMarker.h), indexes every taken row in
// order while the run is active, writes the catalogue after every row and at the end, then
// lowers IndexingActive and ScheduledRun, clears CurrentRealName and removes the marker.
// `onRowDone(i)` runs after row i was recorded. On an error (an index file or the catalogue
// cannot be written) the same clean-up happens before the marl::Error is passed on, so the
// next run can start.
IndexRunResult IndexRun(std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows,
                        const IndexEnvironment& env, const RowFilter& take = {},
                        const std::function<void(std::size_t)>& onRowDone = {});

}  // namespace marl
