/*
 * Runs one job's indices on the caller plus worker threads. ParallelFor publishes a Job on its own
 * stack through m_job and bumps m_generation under m_mutex, then wakes the workers. Each thread
 * then claims indices from the Job's shared atomic counter in Work, and workers count themselves
 * in m_busy. Before the Job goes out of scope, the caller clears m_job and waits on m_idle until
 * m_busy is zero. m_submit admits one publishing caller at a time.
 */
#include "search/ThreadPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

namespace marl {

struct ThreadPool::Job {
    std::size_t Count = 0;
    const std::function<void(std::size_t)>* Fn = nullptr;
    std::atomic<std::size_t> Next{0};
    std::mutex ErrorMutex;
    std::exception_ptr Error;
};

ThreadPool::ThreadPool(unsigned threads, int niceness) {
    if (threads == 0) threads = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0; one thread then means no workers, and the caller does
    // everything.
    if (threads == 0) threads = 1;
    // The caller counts as one thread, so threads - 1 workers are started.
    for (unsigned i = 1; i < threads; ++i) m_workers.emplace_back([this, niceness] { WorkerLoop(niceness); });
}

void ThreadPool::LowerThisThread(int niceness) {
    if (niceness <= 0) return;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, niceness);  // best effort: a refusal leaves the priority as it was
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the mutex keeps a worker from checking its wait predicate and
        // missing this notification.
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

void ThreadPool::Work(Job& job) {
    while (true) {
        // Each index goes to exactly one thread; once the counter passes Count, every thread
        // leaves.
        const std::size_t i = job.Next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.Count) return;
        try {
            (*job.Fn)(i);
        } catch (...) {
            std::lock_guard lock(job.ErrorMutex);
            // Only the first exception is kept; later ones are dropped, and the remaining indices
            // still run.
            if (!job.Error) job.Error = std::current_exception();
        }
    }
}

void ThreadPool::WorkerLoop(int niceness) {
    LowerThisThread(niceness);
    std::uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        // The generation check stops a worker from running the same job again while m_job is still
        // set after the worker finished it.
        m_wake.wait(lock, [&] { return m_quit || (m_job != nullptr && m_generation != seen); });
        if (m_quit) return;
        seen = m_generation;
        Job* job = m_job;
        // The worker is counted before it releases the lock, so the caller's wait for zero busy
        // workers cannot end while this worker still uses the Job.
        ++m_busy;
        lock.unlock();
        Work(*job);
        lock.lock();
        if (--m_busy == 0) m_idle.notify_all();
    }
}

void ThreadPool::ParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn) {
    if (count == 0) return;
    Job job;
    job.Count = count;
    job.Fn = &fn;
    // try_to_lock makes a second concurrent caller run alone instead of blocking.
    std::unique_lock submit(m_submit, std::try_to_lock);
    if (!submit.owns_lock() || m_workers.empty() || count == 1) {
        Work(job);  // the pool serves another caller: this job runs on its caller alone
    } else {
        {
            std::lock_guard lock(m_mutex);
            m_job = &job;
            ++m_generation;
        }
        m_wake.notify_all();
        Work(job);
        std::unique_lock lock(m_mutex);
        m_job = nullptr;  // workers that have not started yet will not take it any more
        // The Job lives in this frame; returning before every worker leaves Work would leave them
        // with a dangling pointer.
        m_idle.wait(lock, [&] { return m_busy == 0; });
    }
    if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace marl
