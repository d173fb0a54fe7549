#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tw {

// Runs job(i) once for every i in [0, count), on the caller's thread and up to `maxThreads - 1` helper
// threads (never more than the machine's cores, nor than `count`). Where the system gives no thread (the
// browser build, a process at its limit) the caller does the rest. The order of the indices is not fixed;
// `job` must not throw: it keeps its own errors.
template <class Job>
void parallelFor(std::size_t count, std::size_t maxThreads, Job&& job) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) job(i);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({count, maxThreads, cores});
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : helpers) t.join();
}

} // namespace tw
