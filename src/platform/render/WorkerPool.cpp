/*
 * Spreads numbered tasks over long-lived threads: run() publishes a task, a count and a new
 * generation under the mutex, wakes the workers, takes numbers itself and then waits until the
 * last worker reports back. A worker sleeps in loop(), joins each run once and draws numbers
 * through work(). standBy() may come shortly before run() to have the workers awake already; run()
 * gives the same result without it.
 */
#include "platform/render/WorkerPool.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace tw {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// How long a worker told to stand by waits awake for the run: longer than recording a frame takes.
constexpr auto kStandBy = std::chrono::milliseconds(3);

} // namespace

WorkerPool::WorkerPool(int threads) {
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 1, so no
    // worker starts.
    if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (!kThreads) threads = 1;
    workers_.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        // stop_ changes under the mutex so that a worker between testing the condition and
        // sleeping cannot miss the notify.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::standBy() {
    if (workers_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        ++standBys_;
    }
    wake_.notify_all();
}

void WorkerPool::run(int count, const std::function<void(int)>& task) {
    if (count <= 0) return;
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        // Every worker counts, even one that wakes too late to get a number: run() may not return
        // while one could still read task_ or count_.
        busy_ = static_cast<int>(workers_.size());
        generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void WorkerPool::work() {
    // Each thread stops at its first number past the end: with count_ 3 and two threads, 0, 1 and
    // 2 are run and next_ ends at 5.
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        (*task_)(i);
}

void WorkerPool::loop() {
    // The tasks call SDL, which keeps an error text per thread; a thread SDL did not start frees it itself.
    struct SdlThreadData {
        ~SdlThreadData() { SDL_TLSCleanup(); }
    } sdlThreadData;
    std::uint64_t seen = 0, seenStandBys = 0;
    for (;;) {
        bool standingBy = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] {
                return stop_ || generation_.load(std::memory_order_relaxed) != seen || standBys_ != seenStandBys;
            });
            if (stop_) return;
            seenStandBys = standBys_;
            standingBy = generation_.load(std::memory_order_relaxed) == seen;
        }
        if (standingBy) {
            const auto until = std::chrono::steady_clock::now() + kStandBy;
            while (generation_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            // No run came in time: sleep again and leave busy_ alone, as it counts only workers of
            // a run.
            if (generation_.load(std::memory_order_acquire) == seen) continue;
        }
        {
            // The run's task and count were written under the mutex.
            std::lock_guard lock(mutex_);
            seen = generation_.load(std::memory_order_relaxed);
        }
        work();
        {
            std::lock_guard lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }
}

} // namespace tw
