#include "effects-library/blocks/generators/Random.h"

#include <atomic>
#include <chrono>

namespace Nimb::T7M {

void kvRandom::fillRaw(std::uint32_t& state, std::span<float> output) {
    for (float& value : output)
        value = next(state);
}

void kvRandom::fillBipolar(std::span<float> output) {
    fillRaw(threadState(), output);
    for (float& value : output)
        value = toBipolar(value);
}

// This runs on the audio thread, where the system's random device could block.
std::uint32_t kvRandom::freshSeed() {
    static std::atomic<std::uint32_t> seedsSoFar = 0;
    constexpr std::uint32_t kGoldenRatio = 0x9E3779B9u;
    const auto ticks = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // An even state has a shorter period, and may even stay 0.
    return (ticks + ++seedsSoFar * kGoldenRatio) | 1u;
}

} // namespace Nimb::T7M
