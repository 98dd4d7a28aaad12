// Mutexes for locks that are nearly always free, such as the one that an audio block holds against changes of format:
// taking and leaving a free one is one atomic step each, with no call. Any thread; a thread that finds one held
// sleeps until it is left, as with `std::mutex`.
#pragma once

#include <atomic>
#include <thread>

namespace Fendrel {

class InlineMutex {
public:
    InlineMutex() = default;
    InlineMutex(const InlineMutex&) = delete;
    InlineMutex& operator=(const InlineMutex&) = delete;

    void lock() {
        if (!try_lock())
            lockHeld();
    }
    bool try_lock() {
        int expected = kFree;
        return state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() {
        if (state.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            wakeSleepers();
    }

private:
    enum State : int {
        kFree,
        kHeld,
        /// Someone may be asleep on it: whoever leaves it wakes the sleepers.
        kHeldWithWaiters,
    };

    void lockHeld();
    static void wakeSleepers();

    std::atomic<int> state = kFree;
};

/// Taken again by the thread that holds it, it counts; each taking is left once.
class InlineRecursiveMutex {
public:
    InlineRecursiveMutex() = default;
    InlineRecursiveMutex(const InlineRecursiveMutex&) = delete;
    InlineRecursiveMutex& operator=(const InlineRecursiveMutex&) = delete;

    void lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (takeAgain(self))
            return;
        mutex.lock();
        enter(self);
    }
    bool try_lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (takeAgain(self))
            return true;
        if (!mutex.try_lock())
            return false;
        enter(self);
        return true;
    }
    void unlock() {
        if (--depth > 0)
            return;
        owner.store({}, std::memory_order_relaxed);
        mutex.unlock();
    }

private:
    // Only the holder writes its own id here, and clears it before it leaves the mutex: a thread that reads its own id
    // holds the mutex, and the depth is then its own to touch.
    bool takeAgain(std::thread::id self) {
        if (owner.load(std::memory_order_relaxed) != self)
            return false;
        ++depth;
        return true;
    }
    void enter(std::thread::id self) {
        owner.store(self, std::memory_order_relaxed);
        depth = 1;
    }

    InlineMutex mutex;
    std::atomic<std::thread::id> owner;
    int depth = 0;
};

} // namespace Fendrel
