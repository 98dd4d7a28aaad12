#pragma once

// The random choices of the arpeggiator and the stepper: one byte of the shared generator, scaled. Any thread.

#include "dsp/maths/Random.h"

#include <cstddef>

namespace Mvn {

inline std::size_t randomBelow(std::size_t count) {
    return (static_cast<std::size_t>(SharedRandom::byte()) * count) >> 8;
}

/// The same in 16-bit arithmetic, so never above 255.
inline std::size_t shortRandomBelow(std::size_t count) {
    return randomBelow(count) & 0xFF;
}

} // namespace Mvn
