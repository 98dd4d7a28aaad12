// The library's two sources of noise.
#pragma once

#include <cstdint>
#include <span>

namespace Nimb::T7M {

/// A 23-bit generator with one state for each thread.
class kvRandom {
public:
    /// Seeded at the thread's first use. A test that wants the same noise every time assigns an odd number to it.
    static std::uint32_t& threadState() {
        thread_local std::uint32_t state = 0;
        if (state == 0)
            state = freshSeed();
        return state;
    }

    static float unipolar() { return next(threadState()) * 0x1p-23f; }
    static float bipolar() { return toBipolar(next(threadState())); }
    static void fillBipolar(std::span<float> output);
    /// The successive states, as floats.
    static void fillRaw(std::uint32_t& state, std::span<float> output);

private:
    /// A multiplicative generator, kept to the low 23 bits, so that every state is exact as a float.
    static constexpr std::uint32_t kMultiplier = 48271u;
    static constexpr std::uint32_t kStateMask = 0x7FFFFFu;

    static float next(std::uint32_t& state) {
        state = (state * kMultiplier) & kStateMask;
        return static_cast<float>(state);
    }
    static float toBipolar(float raw) { return raw * 0x1p-22f - 1.0f; }
    static std::uint32_t freshSeed();
};

/// A 16-bit generator with a state of its own, and so the same sequence every time.
class kvNoise {
public:
    void setSeed(std::uint16_t seed) { state = seed; }

    float unipolar() {
        state = static_cast<std::uint16_t>(state * kMultiplier + kIncrement);
        return static_cast<float>(state) * (1.0f / 65535.0f);
    }
    float bipolar() { return 2.0f * unipolar() - 1.0f; }

private:
    /// A linear congruential step, taken modulo 2^16 by the state's width.
    static constexpr int kMultiplier = 13709;
    static constexpr int kIncrement = 13849;

    std::uint16_t state = 1234;
};

} // namespace Nimb::T7M
