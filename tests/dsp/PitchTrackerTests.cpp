/*
 * Feeds the pitch tracker synthetic signals of known frequency, and signals without a pitch, and
 * checks what it answers. Both tests go through track, which sets the maximum length first and
 * uses a new tracker per call, so no result depends on an earlier signal.
 */
#include "dsp/maths/Units.h"
#include "dsp/spectral/WaveletPitchTracker.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using namespace Fendrel::Dsp;

constexpr float kRate = 44100.0f;
constexpr std::size_t kFrames = 4096;

std::optional<float> track(SignalView signal) {
    WaveletPitchTracker tracker;
    tracker.setMaxLength(static_cast<int>(signal.size()));
    return tracker.track(signal, kRate);
}

TEST(WaveletPitchTracker, FindsTheFundamental) {
    using Wave = float (*)(float phase);
    // A sine, a saw, a faint ripple on a large offset, a narrow pulse, and a sine with an equally
    // strong second harmonic.
    const Wave waves[] = {
        [](float phase) { return std::sin(kTwoPi * phase); },
        [](float phase) { return 2.0f * phase - 1.0f; },
        [](float phase) { return 3.0f - 0.01f * phase; },
        [](float phase) { return phase < 0.2f ? 1.0f : 0.0f; },
        [](float phase) { return std::sin(kTwoPi * phase) + std::sin(2.0f * kTwoPi * phase + 1.0f); },
    };
    const Signal hiss = noise(kFrames, 0.3f);
    // A hundred equal steps in pitch from 55 to 2000 Hz; the bound of 2001 keeps rounding from
    // dropping the last.
    for (double hz = 55.0; hz <= 2001.0; hz *= std::pow(2000.0 / 55.0, 0.01)) {
        const auto semitonesOff = [=](SignalView signal) {
            // No result counts as 1 Hz, at least 69 semitones off, and so fails.
            return ratioToSemitones(track(signal).value_or(1.0f) / static_cast<float>(hz));
        };
        Signal signal(kFrames);
        for (const Wave& wave : waves) {
            for (std::size_t i = 0; i < kFrames; ++i)
                signal[i] = wave(static_cast<float>(std::fmod(hz * static_cast<double>(i + 999) / kRate, 1.0)));
            EXPECT_NEAR(semitonesOff(signal), 0.0f, 0.1f) << "wave " << &wave - waves << " at " << hz;
        }

        signal = sine(kFrames, hz, kRate);
        // The level falls to exp(-0.5), about 0.61, by the end.
        for (std::size_t i = 0; i < kFrames; ++i)
            signal[i] = (signal[i] + hiss[i]) * std::exp(-static_cast<float>(i) / (2.0f * kFrames));
        EXPECT_NEAR(semitonesOff(signal), 0.0f, 0.25f) << "noisy and fading at " << hz;
    }
}

TEST(WaveletPitchTracker, FindsNoneWhereThereIsNone) {
    // The last signal has a period of 100 frames, so 190 hold less than two.
    for (const Signal& signal : {Signal(), Signal(1), Signal(kFrames), constant(kFrames, 0.3f), impulse(kFrames),
                                 constant(kFrames, std::nanf("")), sine(190, 441.0, kRate)})
        EXPECT_FALSE(track(signal)) << signal.size();
    for (unsigned seed = 1; seed <= 50; ++seed)
        EXPECT_FALSE(track(noise(kFrames, 1.0f, seed))) << seed;
}

} // namespace
