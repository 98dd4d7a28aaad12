// Lets the threads of a test wait for one another. The standard's semaphore and barrier would do, but those of GCC 12
// can miss a wake-up and then wait for ever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Testing {

class Semaphore {
public:
    void release(int count = 1) {
        const std::scoped_lock lock(mutex);
        available += count;
        changed.notify_all();
    }

    void acquire() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return available > 0; });
        --available;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int available = 0;
};

class Barrier {
public:
    explicit Barrier(std::ptrdiff_t threads) : threads(threads) {}

    /// Returns when all the threads have called it as often.
    void arriveAndWait() {
        std::unique_lock lock(mutex);
        const std::ptrdiff_t round = arrivals++ / threads;
        changed.notify_all();
        changed.wait(lock, [&] { return arrivals / threads > round; });
    }

private:
    const std::ptrdiff_t threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::ptrdiff_t arrivals = 0;
};

} // namespace Testing
