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
    static float next(std::uint32_t& state) {
        state = (state * 48271u) & 0x7FFFFFu;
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
        state = static_cast<std::uint16_t>(state * 13709 + 13849);
        return static_cast<float>(state) * (1.0f / 65535.0f);
    }
    float bipolar() { return 2.0f * unipolar() - 1.0f; }

private:
    std::uint16_t state = 1234;
};

} // namespace Nimb::T7M
