#pragma once
// Progress of an index run, updated by the engine and read by whoever shows it (the window's
// 250 ms timer, the companion's progress line). Plain data: reading it costs the walk nothing.

#include <cstddef>
#include <cstdint>
#include <string>

namespace marl {

struct IndexProgress {
    std::int64_t ItemCount = 0;      // entry lines written for the current database
    std::string LastItemPath;        // folder path + name of the last entry written
    std::int64_t RunStartMs = 0;     // MonotonicMs() when the current database started
    std::string CurrentDatabase;     // NameDatabase of the database being indexed
    std::ptrdiff_t CurrentRow = -1;  // its index in the rows given to the run; -1 outside a run
};

// A monotonic millisecond clock for elapsed times.
std::int64_t MonotonicMs();

}  // namespace marl
