#include "effects-library/reverbs/animated/Modulation.h"

#include "dsp/maths/Clamp.h"
#include "effects-library/framework/OnePoleCoefficient.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

using Fendrel::Dsp::clampUnit;

constexpr float kTriggerHighpassHz = 800.0f;
constexpr int kLitReadsPerTrigger = 5;
/// The envelopes' rates, as the logarithms of their rates per second: the peak hold's release of about 91 ms, the fast
/// envelope's 2.5 ms and the slow one's 10 ms.
constexpr float kHoldReleaseLogRate = 2.4f;
constexpr float kFastLogRate = 6.0f;
constexpr float kSlowLogRate = 4.56f;
/// The strength grows with the root of the envelopes' ratio above 1, and is full at a ratio of 5.
constexpr float kStrengthPerRatio = 0.25f;

/// From -1 at phase 0 to 1 at phase 0.5, and back.
float parabolicSine(float phase) {
    const float triangle = phase < 0.5f ? 2.0f * phase : 1.0f - 2.0f * (phase - 0.5f);
    const float swing = (triangle - 0.5f) * 2.0f;
    // Each half of the swing bends into a parabola that meets the extreme flat.
    return swing > 0.0f ? 1.0f - (1.0f - swing) * (1.0f - swing) : (swing + 1.0f) * (swing + 1.0f) - 1.0f;
}

} // namespace

float Lfo::lockedPhase(const Timing& timing) const {
    if (rate.synced)
        return std::fmod(timing.beatPosition, rate.beats) / rate.beats;
    const float cycleFrames = timing.sampleRate / rate.hertz;
    return std::fmod(timing.beatPosition * timing.samplesPerBeat, cycleFrames) / cycleFrames;
}

void Lfo::step(const Timing& timing, int frames) {
    if (mode == Mode::triggeredRamp) {
        bipolar = unipolar = phase;
    } else {
        bipolar = parabolicSine(mode == Mode::hostLocked ? lockedPhase(timing) : phase);
        unipolar = (bipolar + 1.0f) * 0.5f;
    }
    // Frame by frame, as the phase would run beside the audio: a ramp stops at the top, a cycle starts again.
    const float increment = rate.cyclesPerFrame(timing);
    for (int frame = 0; frame < frames; ++frame) {
        phase += increment;
        if (phase >= 1.0f)
            phase = mode == Mode::triggeredRamp ? 1.0f : phase - 1.0f;
    }
}

float Lfo::modulate(Target target, float base) const {
    const float swing = target == Target::modRate ? unipolar : bipolar;
    for (const Route& route : routes)
        if (route.target == target)
            base = clampUnit(base + swing * (route.inverted ? -route.depth : route.depth));
    return base;
}

void TransientDetector::prepare(float sampleRate) {
    highpass.setOnePoleHighpass(kTriggerHighpassHz, sampleRate, true);
    holdRelease = coefficientForLogRate(kHoldReleaseLogRate, sampleRate);
    fastCoefficient = coefficientForLogRate(kFastLogRate, sampleRate);
    slowCoefficient = coefficientForLogRate(kSlowLogRate, sampleRate);
    hold = 1.0f;
    fast = slow = largestRatio = 0.0f;
    litReads = 0;
}

bool TransientDetector::process(const float* left, const float* right, int frames) {
    bool triggered = false;
    for (int frame = 0; frame < frames; ++frame) {
        const float highs = highpass.processOnePole((left[frame] + right[frame]) * 0.5f);
        hold = highs > hold ? highs : hold + (highs - hold) * holdRelease;
        fast += (hold - fast) * fastCoefficient;
        slow += (hold - slow) * slowCoefficient;
        if (fast <= slow || slow <= 0.0f)
            continue;

        const float ratio = fast / slow;
        largestRatio = std::max(largestRatio, ratio);
        if (ratio > triggerRatio) {
            slow = fast;
            litReads = kLitReadsPerTrigger;
            triggered = true;
        }
    }
    return triggered;
}

float TransientDetector::readStrength() {
    const float strength = std::sqrt(clampUnit((largestRatio - 1.0f) * kStrengthPerRatio));
    largestRatio *= 0.5f;
    return strength;
}

float TransientDetector::readIndicator() {
    if (litReads == 0)
        return 0.0f;
    --litReads;
    return 1.0f;
}

} // namespace Nimb::T7M::AnimatedReverbSections
