// State-variable filters whose response is set by three gains that inject the input. Each belongs to one thread.
#pragma once

#include "dsp/maths/Denormals.h"
#include "dsp/maths/FastSine.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace Fendrel::Dsp {

/// The sine that coefficients are computed with. The values are those that settings store.
enum class SineAccuracy { Order3, Order5, Order7, Order9, Exact };

struct SvfMix {
    float lowMix = 1.0f;
    float bandMix = 1.0f;
    float highMix = 1.0f;

    /// The Mode position's scale: the last of the five modes sits at 4.
    static constexpr float kLastMode = 4.0f;

    /// Picks low-pass, high-pass, band-pass, notch or peak by the whole part of 4 * `value`. Beyond these the gains
    /// stay.
    void setMode(float value) {
        static constexpr SvfMix kModes[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 1}, {-1, 0, 1}};
        const float position = value * kLastMode;
        if (position > -1.0f && position < static_cast<float>(std::size(kModes))) {
            *this = clampedEntry(kModes, position);
        }
    }
};

/// The coefficients and the arithmetic of one stage, for filters that keep the states in a way of their own.
class MixSvfCoefficients {
public:
    /// What one tick gives, and half of what it adds to each state.
    template <typename Sample>
    struct Step {
        Sample output, change1, change2;
    };

    MixSvfCoefficients() { setParameters(0.5f, 0.0f); }

    /// The corner lies near half of `cutoffRatio` times the sample rate. Unchanged values cost two comparisons.
    template <SineAccuracy Accuracy = SineAccuracy::Exact>
    void setParameters(float cutoffRatio, float newResonance) {
        const float limited = clampTo(cutoffRatio, 0.0f, kMaxCutoffRatio);
        if (limited == cutoff && newResonance == resonance) {
            return;
        }
        cutoff = limited;
        resonance = newResonance;

        const float sine = sinHalfPi<Accuracy>(cutoff);
        const float doubleAngleSine = sinHalfPi<Accuracy>(2.0f * cutoff);
        const float damping = 2.0f - 2.0f * resonance;
        const float scale = 1.0f / ((2.0f - damping) * doubleAngleSine + 2.0f);
        const float lowGain = (sine + sine) * sine * scale;
        const float bandGain = doubleAngleSine * scale;
        c0 = lowGain * damping + bandGain;
        c1 = -lowGain;
        c2 = -bandGain;
        c3 = -lowGain - bandGain * damping;
    }

    template <typename Sample>
    Step<Sample> step(const SvfMix& mix, Sample input, Sample s1, Sample s2) const {
        const Sample low = mix.lowMix * input;
        const Sample high = mix.highMix * input;
        const Sample first = mix.bandMix * input + s1;
        const Sample second = s2 + high;
        const Sample change2 = -c1 * low - c2 * first + c3 * second;
        return {s2 + change2 + high, c0 * low + c1 * first + c2 * second, change2};
    }

private:
    template <SineAccuracy Accuracy>
    static float sinHalfPi(float x) {
        if constexpr (Accuracy == SineAccuracy::Exact) {
            return std::sin(x * kHalfPi);
        } else {
            return quarterSine<3 + 2 * static_cast<int>(Accuracy)>(x);
        }
    }

    float cutoff = -1.0f;
    float resonance = 0.0f;
    float c0 = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;
    float c3 = 0.0f;
};

/// `Stages` two-pole stages in series, with one set of coefficients and gains.
template <typename Sample, int Stages = 1>
class MixSVF {
public:
    SvfMix mix;

    template <SineAccuracy Accuracy = SineAccuracy::Exact>
    void setParameters(float cutoffRatio, float resonance) {
        coefficients.setParameters<Accuracy>(cutoffRatio, resonance);
    }

    void setMode(float value) { mix.setMode(value); }

    /// Clears the states; coefficients and gains stay.
    void reset() { stages = {}; }
    bool isFinite() const {
        return std::ranges::all_of(
            stages, [](const Stage& stage) { return Dsp::isFinite(stage.s1) && Dsp::isFinite(stage.s2); });
    }

    /// With `Saturated`, each stage's output is soft-clipped to -1..1. The states are never clipped.
    template <bool Saturated = false>
    Sample process(Sample signal) {
        for (auto& [s1, s2] : stages) {
            const auto step = coefficients.step(mix, signal, s1, s2);
            s1 = s1 + 2.0f * step.change1 + denormalGuard;
            s2 = s2 + 2.0f * step.change2 - denormalGuard;
            signal = Saturated ? cubicShape(hardClip(step.output)) : step.output;
        }
        denormalGuard = -denormalGuard;
        return signal;
    }

    Sample processSaturated(Sample input) { return process<true>(input); }

private:
    struct Stage {
        Sample s1{};
        Sample s2{};
    };

    static Sample firstGuard() {
        if constexpr (std::is_same_v<Sample, Stereo>) {
            return {kDenormalGuard, -kDenormalGuard};
        } else {
            return kDenormalGuard;
        }
    }

    MixSvfCoefficients coefficients;
    std::array<Stage, Stages> stages{};
    Sample denormalGuard = firstGuard();
};

template <typename Sample>
using MixSVF24 = MixSVF<Sample, 2>;

} // namespace Fendrel::Dsp
