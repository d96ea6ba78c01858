/*
 * Runs each search on its own thread and keeps every started run in a map by id until its
 * finishing call comes back on the window's thread, so even a dropped run's thread gets joined.
 * Only the run whose id is m_current delivers its callback. Start drops the current run first. Ids
 * start at 1 because 0 means none, and all searching threads share one pool.
 */
#include "app/ResidentRuns.h"

#include <chrono>
#include <exception>
#include <utility>

#include "search/ThreadPool.h"

namespace marl {

namespace {

// Nice value of the searching threads.
constexpr int kSearchNiceness = 5;

ThreadPool& Pool() {
    static ThreadPool pool(0, kSearchNiceness);
    return pool;
}

}  // namespace

ResidentRuns::ResidentRuns(QObject* parent) : QObject(parent) {}

ResidentRuns::~ResidentRuns() {
    // Every run is told to cancel before any is joined, so they wind down together rather than one
    // after another.
    for (auto& [id, run] : m_runs) run->Cancel = true;
    for (auto& [id, run] : m_runs) run->Thread.join();
}

void ResidentRuns::Start(std::vector<ResidentTarget> targets, SearchRequest request, Done done) {
    Drop();
    const std::uint64_t id = m_nextId++;
    auto run = std::make_unique<Run>();
    run->OnDone = std::move(done);
    // The reference is taken before the pointer moves into the map. The Run keeps its address
    // because the map holds it by unique_ptr, and it is erased only in Finished, after the join.
    Run& r = *run;
    m_runs.emplace(id, std::move(run));
    m_current = id;
    r.Thread = std::thread([this, id, &r, targets = std::move(targets), request = std::move(request)] {
        const auto start = std::chrono::steady_clock::now();
        ResultList hits;
        ResidentOutcome outcome;
        std::string error;
        // The window's thread comes first when the cores are all busy: it paints and takes keys.
        ThreadPool::LowerThisThread(kSearchNiceness);
        try {
            ResidentSearchControl control;
            control.Cancel = &r.Cancel;
            control.Pool = &Pool();
            outcome = SearchResident(targets, request, hits, control);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (r.Dropped) hits = {};  // a million rows take a while to free: not on the window's thread
        const std::int64_t elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        QMetaObject::invokeMethod(
            this,
            [this, id, hits = std::move(hits), outcome, elapsed, error]() mutable {
                Finished(id, std::move(hits), outcome, elapsed, error);
            },
            Qt::QueuedConnection);
    });
}

void ResidentRuns::Stop() {
    auto it = m_runs.find(m_current);
    if (it != m_runs.end()) it->second->Cancel = true;
}

void ResidentRuns::Drop() {
    auto it = m_runs.find(m_current);
    if (it != m_runs.end()) {
        it->second->Cancel = true;
        it->second->Dropped = true;
    }
    m_current = 0;
}

void ResidentRuns::Finished(std::uint64_t id, ResultList hits, ResidentOutcome outcome, std::int64_t elapsedMs,
                            std::string error) {
    auto it = m_runs.find(id);
    if (it == m_runs.end()) return;
    std::unique_ptr<Run> run = std::move(it->second);
    m_runs.erase(it);
    run->Thread.join();  // it has posted this call as its last act
    if (run->Dropped) return;
    // Compared with the id because a newer search may already be current and must stay so.
    if (m_current == id) m_current = 0;
    run->OnDone(hits, outcome, elapsedMs, error);
}

}  // namespace marl
