#pragma once
// The search run for programs without a window (the companion): the entry files are mapped into
// memory and cut into blocks of whole lines searched in parallel on a thread pool, then put
// together in file order, so that the hits, their order and the reported damage are those of
// SearchRun whatever the number of threads. No content filter: it reads files one by one.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "search/ResultRecord.h"
#include "search/SearchRun.h"

namespace marl {

class ThreadPool;

struct ParallelSearchControl {
    // Raised from elsewhere (a signal handler) to stop: blocks not yet searched are skipped and
    // the hits before the first skipped one are kept.
    const std::atomic<bool>* Cancel = nullptr;
    ThreadPool* Pool = nullptr;            // null: ThreadPool::Shared()
    std::size_t BytesPerBlock = 1 << 20;  // of the entry file; blocks end at line ends
    // Only the number of hits is wanted: no rows are made (the results stay empty) and
    // SearchOutcome::Found counts the hits, damage ending a database as it does otherwise.
    bool CountOnly = false;
};

// SearchRun's hits, order, failures and counts for the checked `targets`, without its pumps and
// status reports. Throws marl::Error for a request with the content filter.
SearchOutcome SearchFilesParallel(const std::string& databasesFolder, const std::vector<SearchTarget>& targets,
                                  const SearchRequest& request, ResultList& results,
                                  const ParallelSearchControl& control = {});

}  // namespace marl
