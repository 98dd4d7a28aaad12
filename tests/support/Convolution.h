// Feeds a convolver as an unpredictable host would.
#pragma once

#include "tests/support/Signals.h"

#include <algorithm>
#include <random>

namespace Testing {

/// Works in place and does not allocate. The lengths, from 0 to 299, are the same in every run.
template <typename Convolver>
void convolveInUnevenCalls(Convolver& convolver, Signal& signal) {
    std::minstd_rand random;
    for (std::size_t done = 0; done < signal.size();) {
        const std::size_t count = std::min<std::size_t>(random() % 300, signal.size() - done);
        convolver.process(&signal[done], &signal[done], count);
        done += count;
    }
}

} // namespace Testing
