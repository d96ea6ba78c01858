#pragma once
// Searches over resident copies on a thread of their own, so that the window keeps processing
// events whatever the size of the databases. At most one search is current; a search that was
// dropped (the query changed meanwhile) ends at its next block and its hits are thrown away.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/ResidentSearch.h"

namespace marl {

class ResidentRuns : public QObject {
    Q_OBJECT
public:
    explicit ResidentRuns(QObject* parent);
    ~ResidentRuns() override;

    // What a finished search hands back: its sorted hits, its outcome, its time from start to
    // end in milliseconds, and the text of an error that ended it ("" when none).
    using Done = std::function<void(ResultList& hits, const ResidentOutcome& outcome, std::int64_t elapsedMs,
                                    const std::string& error)>;

    // Starts a search; `done` is called on this object's thread when it ends, unless it was
    // dropped before. A current search is dropped first.
    void Start(std::vector<ResidentTarget> targets, SearchRequest request, Done done);
    // Asks the current search to stop: `done` still comes, with the hits found so far.
    void Stop();
    // Drops the current search: `done` never comes.
    void Drop();
    bool Active() const { return m_current != 0; }

private:
    struct Run {
        std::thread Thread;
        std::atomic<bool> Cancel{false};
        std::atomic<bool> Dropped{false};  // the hits are not wanted: freed on the search's thread
        Done OnDone;
    };
    void Finished(std::uint64_t id, ResultList hits, ResidentOutcome outcome, std::int64_t elapsedMs,
                  std::string error);

    std::map<std::uint64_t, std::unique_ptr<Run>> m_runs;  // started and not yet taken back
    std::uint64_t m_nextId = 1;
    std::uint64_t m_current = 0;  // 0: none
};

}  // namespace marl
