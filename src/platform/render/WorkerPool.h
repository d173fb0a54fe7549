#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tw {

// A few threads kept for the whole life of a picture, so that drawing a frame starts none. run() hands out
// task numbers to the workers and to the calling thread until all are done. Without thread support (the
// browser build) or with one thread, run() does every task on the calling thread.
class WorkerPool {
public:
    // `threads` counts the calling thread: 1 starts no worker; 0 takes the machine's cores, at most 8.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Tells the workers that a run comes soon: they wake now and wait for it awake for a few milliseconds,
    // so that the run does not wait for the system to wake them.
    void standBy();
    // Calls task(i) once for every i in [0, count), in any order and on any of the threads, and returns
    // when every call has returned. Not reentrant.
    void run(int count, const std::function<void(int)>& task);

private:
    void work();
    void loop();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int busy_ = 0; // workers still inside the current run
    // Counts runs: a worker starts each one once. Written under the mutex, read without it by a worker
    // that stands by.
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t standBys_ = 0;
    bool stop_ = false;
};

} // namespace tw
