#pragma once
// The search over resident copies of databases: the same hits in the same order as SearchRun
// reading the files, for every mode and the date, size and folder filters. Each database is cut
// into blocks of entries searched in parallel on a thread pool; the hits are put together in
// block order, so that neither the hits nor their order depend on the number of threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/ResidentDb.h"
#include "search/ResultRecord.h"
#include "search/SearchRun.h"

namespace marl {

class ThreadPool;

// One checked database of the search list, in display order.
struct ResidentTarget {
    std::string Title;  // shown in the Database column
    std::shared_ptr<const ResidentDatabase> Db;
};

struct ResidentSearchControl {
    // Raised from another thread to stop the search: blocks not yet searched are skipped and the
    // hits of the databases and blocks before the first skipped one are kept.
    const std::atomic<bool>* Cancel = nullptr;
    ThreadPool* Pool = nullptr;  // null: ThreadPool::Shared()
    std::size_t EntriesPerBlock = 32768;
};

struct ResidentOutcome {
    std::int64_t Found = 0;
    bool Stopped = false;
    std::size_t StoppedAt = 0;  // index of the target the search was stopped in, when Stopped
};

// Replaces the rows of `results` by the hits of `request` in `targets`, sorted by extension as
// SearchRun leaves them. The content filter needs the files: a request with it throws
// marl::Error (search the files with SearchRun instead). Touches no process-wide state.
ResidentOutcome SearchResident(const std::vector<ResidentTarget>& targets, const SearchRequest& request,
                               ResultList& results, const ResidentSearchControl& control = {});

}  // namespace marl
