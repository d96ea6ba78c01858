#pragma once
// A fixed set of worker threads for splitting one job into many independent blocks. The caller
// works on its own job too, so a pool of N threads keeps N cores busy (N - 1 workers plus the
// caller). Jobs run one at a time: a caller that finds the pool busy runs its blocks alone.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace marl {

class ThreadPool {
public:
    // `threads` counts the caller: 0 means the hardware's number of cores. Workers run at the
    // given nice value (0: as the process), so that work in the background can leave the cores
    // to a window's thread when it needs them.
    explicit ThreadPool(unsigned threads = 0, int niceness = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Calls fn(i) once for every i in [0, count), spread over the threads in rising order of i
    // as they become free; returns when every call has returned. The first exception thrown by
    // a call is rethrown here after the others finished.
    void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn);

    // Threads that work on one job, the caller included.
    unsigned Size() const { return static_cast<unsigned>(m_workers.size()) + 1; }

    // The process's pool, as large as the hardware; made on first use.
    static ThreadPool& Shared();

    // Lowers the calling thread's priority to `niceness` (Linux threads have their own).
    static void LowerThisThread(int niceness);

private:
    struct Job;
    void WorkerLoop(int niceness);
    static void Work(Job& job);

    std::mutex m_submit;  // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Job* m_job = nullptr;
    std::uint64_t m_generation = 0;
    unsigned m_busy = 0;  // workers inside the current job
    bool m_quit = false;
    std::vector<std::thread> m_workers;
};

}  // namespace marl
