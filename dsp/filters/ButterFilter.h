// Resonant Butterworth low-pass and high-pass filters of one or two equal sections. Each belongs to one thread.
#pragma once

#include "dsp/filters/BiquadFilter.h"
#include "dsp/maths/Denormals.h"
#include "dsp/maths/Shapers.h"
#include "dsp/smoothing/TimeConstants.h"

#include <algorithm>
#include <array>
#include <functional>

namespace Fendrel::Dsp {

/// A Butterworth section, whose b2 equals its b0.
struct SectionCoefficients {
    float b0 = 0.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    /// `combine` of each coefficient and the same one of `other`.
    SectionCoefficients with(const SectionCoefficients& other, auto combine) const {
        return {combine(b0, other.b0), combine(b1, other.b1), combine(a1, other.a1), combine(a2, other.a2)};
    }
};

/// Cutoffs are shares of the sample rate; resonance runs from 0 to 1.
template <typename Sample, int Sections>
class ButterFilter {
    static_assert(Sections == 1 || Sections == 2);

public:
    bool highPass = false;

    ButterFilter() { setParameters(0.12f, 0.0f); }

    static SectionCoefficients computeSection(bool isHighPass, float cutoff, float resonance) {
        return compute(isHighPass, cutoff, resonance, [](float angle) { return std::sin(angle); });
    }

    static SectionCoefficients computeSectionFast(bool isHighPass, float cutoff, float resonance) {
        return compute(isHighPass, cutoff, resonance, [](float angle) {
            const float square = angle * angle;
            return angle - (1.0f - square / 20.0f) * (square * angle) / 6.0f;
        });
    }

    /// The input gain that makes up for the peak of the resonance: it falls with the fourth power of the resonance, by
    /// `kFullResonanceCut` at full resonance.
    static float compensation(float resonance) {
        const float square = resonance * resonance;
        return 1.0f - kFullResonanceCut * (square * square);
    }

    void setParameters(float cutoff, float resonance) { setSection(computeSection(highPass, cutoff, resonance)); }
    void setParametersFast(float cutoff, float resonance) {
        setSection(computeSectionFast(highPass, cutoff, resonance));
    }

    void setSection(const SectionCoefficients& section) {
        coefficients = {section.b0, section.b1, section.b0, section.a1, section.a2};
    }

    void reset() { states = {}; }
    bool isFinite() const { return std::ranges::all_of(states, &BiquadState<Sample>::isFinite); }

    Sample process(Sample signal) {
        for (BiquadState<Sample>& state : states) {
            signal = state.process(coefficients, signal);
            state.s2 = flushDenormal(state.s2, kCoarseDenormalGuard);
        }
        return signal;
    }

private:
    static constexpr float kFullResonanceCut = 0.2f;

    /// The cutoff's range as a share of the sample rate: above zero, where the low-pass warp (a cotangent) grows
    /// without bound, and below half, where the high-pass one (a tangent) does.
    static constexpr float kLowestCutoffRatio = 0.0001f;
    static constexpr float kHighestCutoffRatio = 0.49f;

    /// Full resonance leaves a damping of 0.05 for one section and of 0.2 for each of two.
    static constexpr float kResonanceScale = Sections == 1 ? 1.3642136f : 1.2142135f;

    template <typename Sine>
    static SectionCoefficients compute(bool isHighPass, float cutoff, float resonance, Sine sineOf) {
        const float ratio = clampTo(cutoff, kLowestCutoffRatio, kHighestCutoffRatio);
        const float sine = sineOf(kPi * ratio);
        const float cosine = sineOf(kPi * (0.5f - ratio));
        const float warped = isHighPass ? sine / cosine : cosine / sine;
        const float square = warped * warped;
        const float damping = (std::numbers::sqrt2_v<float> - clampUnit(resonance) * kResonanceScale) * warped;
        const float b0 = 1.0f / (1.0f + damping + square);
        const float b1 = (isHighPass ? -2.0f : 2.0f) * b0;
        return {b0, b1, (1.0f - square) * b1, (1.0f - damping + square) * b0};
    }

    BiquadCoefficients coefficients;
    std::array<BiquadState<Sample>, Sections> states{};
};

/// The playable form: it glides to new coefficients, and the resonance brings in compensation and a soft clip.
template <int Sections>
class GlidingButterFilter {
public:
    using Filter = ButterFilter<Stereo, Sections>;

    void setSampleRate(float sampleRate) {
        glidePole = smoothingCoefficient(kGlideTimeMs, sampleRate);
        resonancePole = smoothingCoefficient(kResonanceTimeMs, sampleRate);
        reset();
    }

    void setTargetSection(const SectionCoefficients& section) {
        distance = distance.with(target.with(section, std::minus{}), std::plus{});
        target = section;
    }

    /// A value that is not finite counts as 0, or the glide would never come back from it.
    void setTargetResonance(float value) { targetResonance = std::isfinite(value) ? value : 0.0f; }

    /// Jumps to both targets.
    void snap() {
        distance = {};
        resonance = targetResonance;
    }

    /// Clears the audio; the glides go on.
    void reset() { filter.reset(); }
    bool isFinite() const { return filter.isFinite(); }

    /// The dry part of the mix is the compensated input. Inputs and outputs may be the same buffers.
    void render(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count, float wet) {
        for (int frame = 0; frame < count; ++frame) {
            const Stereo output = process({inLeft[frame], inRight[frame]}, wet);
            outLeft[frame] = output.left();
            outRight[frame] = output.right();
        }
        resonance = flushDenormal(resonance, 1.0f);
    }

private:
    static constexpr float kGlideTimeMs = 20.0f;
    static constexpr float kResonanceTimeMs = 10.0f;

    /// Up to here the cubic stays within -1..1.
    static constexpr float kShaperLimit = 2.0f;

    float shrink(float value) const { return flushDenormal(value * glidePole, kCoarseDenormalGuard); }

    Stereo process(Stereo input, float wet) {
        resonance = blend(targetResonance, resonance, resonancePole);
        distance = {shrink(distance.b0), shrink(distance.b1), shrink(distance.a1), shrink(distance.a2)};
        filter.setSection(target.with(distance, std::plus{}));

        const Stereo dry = flushDenormal(input * Filter::compensation(resonance), 1.0f);
        const Stereo filtered = filter.process(dry);
        const Stereo held = hardClip(filtered, kShaperLimit);
        const Stereo clipped = (3.0f * held - held * held * held) * 0.5f;
        return blend(dry, blend(filtered, clipped, resonance), wet);
    }

    Filter filter;
    SectionCoefficients target;
    /// From the target to the coefficients in use. Stepping those themselves would stall short of the target, once a
    /// step is lost in rounding, and at a low cutoff that is enough to put a pole outside the unit circle.
    SectionCoefficients distance;
    float glidePole = 0.0f;
    float targetResonance = 0.0f;
    float resonance = 0.0f;
    float resonancePole = 0.0f;
};

} // namespace Fendrel::Dsp
