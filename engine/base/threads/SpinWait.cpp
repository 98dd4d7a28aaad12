#include "engine/base/threads/SpinWait.h"

#include <thread>
#include <xmmintrin.h>

namespace Fendrel {

void spinUntilZero(const std::atomic<int>& users) {
    constexpr int kPausesPerYield = 256;
    while (users != 0) {
        for (int pause = 0; pause < kPausesPerYield && users != 0; ++pause)
            _mm_pause();
        // The user may be waiting for this very core.
        if (users != 0)
            std::this_thread::yield();
    }
}

} // namespace Fendrel
