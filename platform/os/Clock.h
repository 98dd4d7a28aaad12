// The steady clock behind every timer and time-out. Any thread may read it.
#pragma once

#include <chrono>

namespace Fendrel {

using Instant = std::chrono::steady_clock::time_point;

Instant steadyNow();

/// While one exists, `steadyNow` stands still except for `advance`. For tests and offline hosts; one at a time.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(std::chrono::nanoseconds time);
};

} // namespace Fendrel
