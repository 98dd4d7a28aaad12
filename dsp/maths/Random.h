// The engine's pseudo-random numbers: one sequence for the whole process, and private ones of the same kind.
#pragma once

#include <atomic>
#include <cstdint>

namespace Fendrel::Dsp {

/// A 32-bit linear congruential generator for one thread. Its low bits are poor, so values come from the high ones.
class Random {
public:
    static constexpr std::uint32_t kDefaultSeed = 568731;

    constexpr explicit Random(std::uint32_t seed = kDefaultSeed) : state(seed) {}

    /// Advances the state and returns it.
    constexpr std::uint32_t next() { return state = state * 1664525u + 1013904223u; }

    /// In [0, 1).
    constexpr float unipolar() { return static_cast<float>(next() >> 16) / 65536.0f; }

    /// In [-1, 1).
    constexpr float bipolar() { return 2.0f * unipolar() - 1.0f; }

    /// In 0..255.
    constexpr int byte() { return static_cast<int>(next() >> 24); }

private:
    std::uint32_t state;
};

} // namespace Fendrel::Dsp

namespace Mvn {

/// The generator that all modules share. Any thread may draw without waiting; two that draw at the same instant may
/// get the same value.
class SharedRandom {
public:
    static void seed(std::uint32_t value = Fendrel::Dsp::Random::kDefaultSeed) {
        state.store(value, std::memory_order_relaxed);
    }

    static std::uint32_t next() { return take().next(); }
    static float unipolar() { return take().unipolar(); }
    static float bipolar() { return take().bipolar(); }
    static int byte() { return take().byte(); }

private:
    /// Moves the shared state past one draw and returns the generator that makes it.
    static Fendrel::Dsp::Random take() {
        const Fendrel::Dsp::Random generator(state.load(std::memory_order_relaxed));
        seed(Fendrel::Dsp::Random(generator).next());
        return generator;
    }

    static std::atomic<std::uint32_t> state;
};

} // namespace Mvn
