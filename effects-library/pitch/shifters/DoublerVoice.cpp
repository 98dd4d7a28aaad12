#include "effects-library/pitch/shifters/DoublerVoice.h"

#include "dsp/maths/Clamp.h"
#include "effects-library/blocks/generators/Random.h"

namespace Nimb::T7M {
namespace {

constexpr float kGrainSeconds = 0.058f;
constexpr float kDetectorBrightness = 0.4f;
constexpr float kGlideSeconds = 0.04f;
/// How far beyond its least delay a rising voice may stay.
constexpr float kSlackSeconds = 0.01f;
constexpr double kPitchRenewalSeconds = 0.4;
constexpr double kDelayRenewalSeconds = 0.2;
constexpr int kMostPeriodsInASplice = 5;
/// At each renewal the detuning walks all of the way to its goal at the highest Pitch Vari Speed, and this share less
/// for each unit of slowness below it.
constexpr float kWalkShareSpan = 0.9f;
/// A renewed least delay is drawn from a hundredth of the timing variation up to all of it.
constexpr float kLeastDelayShare = 0.01f;
constexpr float kDelayShareSpan = 0.99f;

/// Counts a block off, and answers whether that used up the interval.
bool isDue(int& framesLeft, int frames, double intervalFrames) {
    framesLeft -= frames;
    if (framesLeft >= 0)
        return false;
    framesLeft = std::max(framesLeft + static_cast<int>(intervalFrames), 0);
    return true;
}

/// Moves a tap at `delay` that drifts by `shift` by one `period` or several, until it `isGood`.
template <typename Test>
float jumpByPeriods(float delay, float shift, float period, const Test& isGood) {
    delay = delay + period + shift;
    for (int periods = 1; periods < kMostPeriodsInASplice && !isGood(delay); ++periods)
        delay += period;
    return delay;
}

} // namespace

void DoublerSource::prepare(float newSampleRate) {
    sampleRate = newSampleRate;
    const auto frames = static_cast<int>(sampleRate);
    history.allocateSilent(frames);
    oldestAge = static_cast<float>(frames - 1);
    grainLength = kGrainSeconds * sampleRate;
    detector.prepare(sampleRate, kDetectorBrightness);
}

void DoublerVoice::reset(const DoublerSource& source, bool detuneUp) {
    *this = {};
    up = detuneUp;
    rewind(source);
}

void DoublerVoice::restart() {
    restartPending = true;
    level = 0.0f;
}

void DoublerVoice::rewind(const DoublerSource& source) {
    restartPending = false;
    tap = {};
    shiftTarget = fullShift(source);
    minDelay = source.timingVariation * source.sampleRate;
    framesToNewPitch = framesToNewDelay = 0;
}

void DoublerVoice::beginBlock(const DoublerSource& source, int frames) {
    if (restartPending)
        rewind(source);
    levelStep = (sounding ? 1.0f : -1.0f) / source.grainLength;

    if (isDue(framesToNewPitch, frames, kPitchRenewalSeconds * source.sampleRate)) {
        // A slow walk takes small steps, and so aims farther out.
        const float slowness = 1.0f - source.walkSpeed;
        const float goal = kvRandom::unipolar() * (slowness + 1.0f) * fullShift(source);
        const float share = 1.0f - kWalkShareSpan * slowness;
        shiftTarget = fullShift(source) == 0.0f ? 0.0f : shiftTarget + (goal - shiftTarget) * share;
    }
    const float glideFrames = kGlideSeconds * source.sampleRate - 1.0f;
    const auto blockFrames = static_cast<float>(frames);
    if (shift == 0.0f)
        shift = shiftTarget;
    else if (blockFrames > glideFrames)
        // A block longer than the glide would step past the target, and one over twice as long would run away.
        shift += shiftTarget - shift;
    else
        shift += (shiftTarget - shift) * blockFrames / glideFrames;

    if (isDue(framesToNewDelay, frames, kDelayRenewalSeconds * source.sampleRate))
        minDelay =
            (kvRandom::unipolar() * kDelayShareSpan + kLeastDelayShare) * source.sampleRate * source.timingVariation;
}

float DoublerVoice::periodsLater(float period) const {
    return jumpByPeriods(tap.delayFrames(), shift, period, [this](float delay) { return delay >= minDelay; });
}

inline void DoublerVoice::steerUpward(const DoublerSource& source) {
    tap.finishSplice(shift, tap.delayFrames() < 0.0f);
    if (tap.isSplicing())
        return;

    const PeriodDetector& detector = source.detector;
    if (tap.nearsWritePosition(shift, source.grainLength) || tap.delayFrames() < minDelay) {
        tap.spliceBack(periodsLater(detector.period), shift, source.grainLength, detector.period, source.oldestAge);
        return;
    }
    const float period = std::max(detector.period, detector.sinceCrossing);
    const float limit = std::max(kSlackSeconds * source.sampleRate, period) + minDelay;
    if (tap.delayFrames() > limit) {
        const auto withinLimit = [limit](float delay) { return delay <= limit; };
        tap.spliceTo(jumpByPeriods(tap.delayFrames(), shift, -period, withinLimit), source.grainLength);
    }
}

inline void DoublerVoice::steerDownward(const DoublerSource& source) {
    tap.finishSplice(shift, tap.delayFrames() > source.oldestAge);
    if (tap.isSplicing())
        return;

    const PeriodDetector& detector = source.detector;
    if (tap.delayFrames() < minDelay) {
        tap.spliceTo(std::min(periodsLater(detector.period), source.oldestAge), source.grainLength);
    } else {
        const auto caughtUp = [this](float delay) { return delay < minDelay; };
        const float newDelay = jumpByPeriods(tap.delayFrames(), shift, -detector.period, caughtUp);
        tap.spliceTo(newDelay > 0.0f ? newDelay : detector.minPeriod, source.grainLength);
    }
}

Stereo DoublerVoice::next(const DoublerSource& source) {
    tap.drift(shift);
    if (up)
        steerUpward(source);
    else
        steerDownward(source);

    const float window = averagingWindow(shift);
    // A rising tap that starts at the newest sample reads a little beyond it in its first frame, from the fraction that
    // it has drifted by; it never drifts a whole frame before it is spliced back.
    const float sample =
        tap.readScalingInTurn(shift, [&](float delay) { return source.history.readAveraged(delay, window); });
    level = Fendrel::Dsp::clampUnit(level + levelStep);
    return pan.next() * level * sample;
}

} // namespace Nimb::T7M
