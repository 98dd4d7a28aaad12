#include "engine/base/threads/InlineMutex.h"

namespace Fendrel {

void InlineMutex::lockHeld() {
    // Marked as waited for before each sleep, so that the holder's leaving wakes this thread. A thread that takes it
    // here leaves the mark, which at worst costs the next leaving one needless wake.
    while (state.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        state.wait(kHeldWithWaiters, std::memory_order_relaxed);
}

} // namespace Fendrel
