// What the zero-delay filters of the Quarl kit share. Each filter belongs to one thread, and has:
//
//     kOutputNames                 what it can put out
//     updateCoefficients(tuning)
//     process<Output>(input)       one frame; every stage runs, whichever is heard
//     isFinite()                   false once a sample that is not finite has reached a state, which keeps it
//
// None has a denormal guard: they count on the flush-to-zero mode of the audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <array>
#include <limits>

namespace Quarl {

using Fendrel::Dsp::kMaxCutoffRatio;
using Fendrel::Dsp::Stereo;

struct Tuning {
    float cutoffHz = 0.0f;
    float sampleRate = 44100.0f;
    /// From 1 to 10. Each filter spreads it over a range of its own.
    float resonance = 1.0f;
    static constexpr float kHighestResonance = 10.0f;

    float halfPeriod() const { return 1.0f / (sampleRate + sampleRate); }

    /// The pre-warped gain of a trapezoidal integrator, tan(pi fc / fs), with the angle worked out in double precision.
    float integratorGain() const {
        return static_cast<float>(
            std::tan(static_cast<double>(cutoffHz) * (2.0 * std::numbers::pi) * static_cast<double>(halfPeriod())));
    }

    /// The same gain in single precision throughout, as the one-pole and the state-variable filter were voiced with.
    float integratorGainInFloat() const { return std::tan((cutoffHz * Fendrel::Dsp::kTwoPi) * halfPeriod()); }

    bool operator==(const Tuning&) const = default;
};

/// A trapezoidal one-pole. Its `alpha` is g / (1 + g) for the integrator gain g.
struct OnePoleStage {
    /// Far above any ordinary level.
    static constexpr float kStateLimit = 100.0f;

    /// Only the highest resonance leaves a loop without damping. Below it the states stay bounded, though a loud tone
    /// at the cutoff takes them well past `kStateLimit`, so they are not limited there.
    static float stateLimitFor(const Tuning& tuning) {
        return tuning.resonance >= Tuning::kHighestResonance ? kStateLimit : std::numeric_limits<float>::infinity();
    }

    Stereo state;

    bool isFinite() const { return Fendrel::Dsp::isFinite(state); }

    Stereo lowpass(Stereo input, float alpha) {
        const Stereo change = (input - state) * alpha;
        const Stereo output = change + state;
        state = output + change;
        return output;
    }

    /// For a loop that full resonance leaves without damping, so that a tone at the cutoff would build up for ever.
    Stereo boundedLowpass(Stereo input, float alpha, float stateLimit) {
        const Stereo output = lowpass(input, alpha);
        state = Fendrel::Dsp::hardClip(state, stateLimit);
        return output;
    }
};

/// The "ANM" form of a stage's low-pass output. Like an analogue filter's, it does not vanish at half the sample rate.
inline Stereo analogMatched(Stereo input, Stereo lowpass, float alpha) {
    return Fendrel::Dsp::blend(lowpass, input, alpha);
}

/// The outputs of a four-stage ladder: each stage of the plain chain, then of the chain that passes on the ANM forms.
struct LadderOutputs {
    static constexpr int kNumStages = 4;
    static constexpr const char* kOutputNames[] = {"LPF1",     "LPF2",     "LPF3",     "LPF4",
                                                   "ANM_LPF1", "ANM_LPF2", "ANM_LPF3", "ANM_LPF4"};

    static constexpr bool isAnalogMatched(int output) { return output >= kNumStages; }
    static constexpr int stageOf(int output) { return output % kNumStages; }

    /// The loop is solved for the plain chain. Up to this share of the rate the other one dies away at every
    /// resonance too; above it, high resonance makes it run away.
    static constexpr float kAlwaysStableAnalogMatchedRatio = 0.27f;
};

namespace Detail {

/// Whether every root of z^4 + c[0] z^3 + c[1] z^2 + c[2] z + c[3] lies inside the unit circle (the Schur-Cohn test:
/// each step takes out one reflection, which must be smaller than 1).
bool rootsInsideUnitCircle(std::array<double, LadderOutputs::kNumStages> c);

/// The characteristic polynomial of a 4 x 4 matrix, without its leading 1, by the Faddeev-LeVerrier recursion.
std::array<double, LadderOutputs::kNumStages> characteristicPolynomial(
    const std::array<std::array<double, LadderOutputs::kNumStages>, LadderOutputs::kNumStages>& matrix);

} // namespace Detail

/// Whether the "ANM" chain of a ladder dies away with its present coefficients. A frame without input is linear in the
/// four states, so a frame from each single state gives the matrix of the loop, and its roots tell.
template <typename Ladder>
bool analogMatchedLoopDecays(const Ladder& ladder) {
    constexpr int kStages = LadderOutputs::kNumStages;
    std::array<std::array<double, kStages>, kStages> frame{};
    for (int from = 0; from < kStages; ++from) {
        std::array<float, kStages> states{};
        states[from] = 1.0f;
        const std::array<float, kStages> next = ladder.analogMatchedFrame(states);
        for (int to = 0; to < kStages; ++to)
            frame[to][from] = next[to];
    }
    return Detail::rootsInsideUnitCircle(Detail::characteristicPolynomial(frame));
}

/// While the "ANM" chain is heard, lowers a cutoff at which its loop would run away to the highest at which it still
/// dies away, found to the float by halving.
template <typename Ladder>
void keepAnalogMatchedLoopStable(Ladder& ladder, Tuning tuning) {
    float stableHz = LadderOutputs::kAlwaysStableAnalogMatchedRatio * tuning.sampleRate;
    if (tuning.cutoffHz <= stableHz || analogMatchedLoopDecays(ladder))
        return;
    float unstableHz = tuning.cutoffHz;
    for (;;) {
        const float middleHz = stableHz + (unstableHz - stableHz) * 0.5f;
        if (middleHz <= stableHz || middleHz >= unstableHz)
            break;
        tuning.cutoffHz = middleHz;
        ladder.updateCoefficients(tuning);
        (analogMatchedLoopDecays(ladder) ? stableHz : unstableHz) = middleHz;
    }
    tuning.cutoffHz = stableHz;
    ladder.updateCoefficients(tuning);
}

} // namespace Quarl
