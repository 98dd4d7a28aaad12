#include "effects-library/blocks/SampleBuffer.h"

#include <algorithm>
#include <cstdint>

namespace Nimb::T7M {

void kvSampleBuffer::resize(int newLength, int newGuard, bool clearAlways) {
    position = 0;
    const std::int64_t total = std::int64_t{newLength} + newGuard;
    if (total < 1)
        return;
    if (total != std::ssize(storage)) {
        storage = std::vector<float>(static_cast<std::size_t>(total));
        usableLength = newLength;
        guardLength = newGuard;
    } else if (clearAlways) {
        clear();
    }
}

void kvSampleBuffer::clear() {
    std::ranges::fill(storage, 0.0f);
}

} // namespace Nimb::T7M
