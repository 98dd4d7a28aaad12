#include "engine/base/threads/InlineMutex.h"

#include <condition_variable>
#include <mutex>

namespace Fendrel {
namespace {

// Where the threads that find one of these mutexes held sleep. A thread marks the mutex as waited for and goes to
// sleep while it holds this lock, and a leaving thread takes the lock before it wakes them, so no wake can fall
// between a sleeper's look at the mutex and its sleep. A held mutex is rare enough that all of them share one place:
// each wake reaches every sleeper, and each looks at its own mutex again.
struct Sleepers {
    std::mutex mutex;
    std::condition_variable wake;
};

Sleepers& sleepers() {
    static Sleepers instance;
    return instance;
}

} // namespace

void InlineMutex::lockHeld() {
    // A thread that takes it here leaves the mark, which at worst costs the next leaving one a needless wake.
    Sleepers& place = sleepers();
    std::unique_lock lock(place.mutex);
    while (state.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        place.wake.wait(lock);
}

void InlineMutex::wakeSleepers() {
    Sleepers& place = sleepers();
    {
        // A sleeper that marked the mutex before it was left is asleep once this lock is free.
        const std::scoped_lock lock(place.mutex);
    }
    place.wake.notify_all();
}

} // namespace Fendrel
