#include "effects-library/pitch/tuning/AutoTuneVoice.h"

#include "dsp/maths/Shapers.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

constexpr double kGrainCapacitySeconds = 0.1;
constexpr double kLoopFadeSeconds = 0.001;
constexpr float kDelayRangeSeconds = 0.1f;
/// Sound without a pitch is cut into grains of this rate.
constexpr float kUnvoicedGrainHz = 300.0f;
constexpr float kUnvoicedHopShare = 0.9f;
constexpr float kUsableRangeShare = 0.9f;
constexpr float kPeakThresholdShare = 0.3f;
/// Beyond this ratio, up or down, the formants begin to follow the pitch.
constexpr float kFormantHoldRatio = 1.8f;
/// Past that ratio they follow more by this much per unit of ratio, fully from about 2.63.
constexpr float kFormantFollowSlope = 1.2f;
constexpr float kFormantFadeShare = 0.5f;
constexpr float kLargestRetune = 1.2f;
/// The cut point stays two of the longest periods and this many frames behind the input.
constexpr float kCutMarginFrames = 10.0f;
/// Where the lock comes or goes, the crossfade lasts this share of an unvoiced grain.
constexpr double kLockChangeFadeShare = 0.05;
/// Between two grains that are not retuned, the crossfade lasts half a millisecond.
constexpr double kUnshiftedFadeSeconds = 0.0005;

} // namespace

void AutoTuneVoice::GrainReader::cut(const UnwrappedRing& input, float age, int period) {
    const auto wholeAge = static_cast<int>(age);
    const float fraction = age - static_cast<float>(wholeAge);
    const int count = period + fadeLength + 2;
    const int newestAge = std::max(wholeAge - count, 0);
    const float* const source = input.from(newestAge);
    for (int index = 0; index < count; ++index) {
        const int older = std::max(wholeAge - newestAge - index, 1);
        samples[index] = weighedBlend(source[older - 1], source[older], fraction);
    }
    length = period;
    position = 0.0f;
    wrapped = false;
}

inline float AutoTuneVoice::GrainReader::next() {
    if (length == 0)
        return 0.0f;
    const auto index = static_cast<int>(position);
    const float fraction = position - static_cast<float>(index);
    float value = weighedBlend(samples[index], samples[index + 1], fraction);
    if (wrapped && index < fadeLength) {
        const float overlap = weighedBlend(samples[length + index], samples[length + index + 1], fraction);
        value = weighedBlend(overlap, value, position / static_cast<float>(fadeLength));
    }

    position += rate;
    if (position >= static_cast<float>(length)) {
        position = std::fmod(position, static_cast<float>(length));
        wrapped = true;
    }
    return value;
}

void AutoTuneVoice::attach(int index, AutoTuneVoiceUser& newUser, const VoiceHistory& newHistory) {
    voiceIndex = index;
    user = &newUser;
    history = &newHistory;
}

void AutoTuneVoice::init(float newSampleRate, float modulationSeconds) {
    sampleRate = newSampleRate;
    search.reset(sampleRate);
    for (GrainReader& reader : readers) {
        reader.samples.resize(static_cast<int>(sampleRate * kGrainCapacitySeconds), 2);
        reader.fadeLength = static_cast<int>(sampleRate * kLoopFadeSeconds);
        reader.length = 0;
        reader.voiced = false;
        reader.ratio = reader.rate = 1.0f;
    }
    current = 0;
    lockCount = countdown = hop = 0;
    fade = refineFactor = 1.0f;
    fadeStep = cutAge = modulationPhase = 0.0f;
    modulationIncrement = modulationSeconds > 0.0f ? 1.0f / (sampleRate * modulationSeconds) : 0.0f;
}

void AutoTuneVoice::setRange(float lowestHz, float highestHz) {
    search.setRange(lowestHz, highestHz);
    baseDelay = 2.0f / lowestHz * sampleRate + kCutMarginFrames;
}

void AutoTuneVoice::setDetection(int level) {
    constexpr Thresholds kLevels[] = {{0.4f, 0.6f}, {0.7f, 1.1f}, {0.85f, 1.3f}, {1.0f, 1.5f}, {1.1f, 1.6f}};
    if (level >= 0 && level < std::ssize(kLevels))
        thresholds = kLevels[level];
}

float AutoTuneVoice::processSample() {
    modulationPhase += modulationIncrement;
    if (modulationPhase > 1.0f)
        modulationPhase -= 1.0f;
    if (--countdown < 0)
        analyse();

    fade = std::min(fade + fadeStep, 1.0f);
    const float sample = currentReader().next();
    return fade < 1.0f ? weighedBlend(previousReader().next(), sample, fade) : sample;
}

void AutoTuneVoice::analyse() {
    const bool wasLocked = isLocked();
    bool jumped = moveCutPoint();
    const auto [period, factor] = measurePeriod(jumped);

    const auto periodFrames = static_cast<float>(period);
    const float elapsedMs = periodFrames * 1000.0f / sampleRate;
    if (isLocked()) {
        search.narrowTo(periodFrames);
        const float wander = 1.0f + (2.0f * modulationPhase - 1.0f) * pitchModulation;
        startGrain(period,
                   user->correctPitch(voiceIndex, true, wander * factor * (sampleRate / periodFrames), elapsedMs));
        hop = static_cast<int>(std::lround(periodFrames / currentReader().ratio));
    } else {
        search.widen();
        startGrain(period, user->correctPitch(voiceIndex, false, -1.0f, elapsedMs));
        hop = static_cast<int>(kUnvoicedHopShare * periodFrames);
    }

    countdown = hop;
    refineFactor = factor;
    fade = 0.0f;
    // A crossfade of no frames makes an endless step, which ends the fade at the first sample.
    fadeStep = 1.0f / static_cast<float>(crossfadeFrames(wasLocked, jumped));
}

/// The cut point drifts as a shifted voice uses up the input faster or slower than it comes. Answers whether it had to
/// jump back, which it does by a period where that is enough.
bool AutoTuneVoice::moveCutPoint() {
    const float targetAge = baseDelay + kDelayRangeSeconds * sampleRate * delayModulation * modulationPhase;
    const auto period = static_cast<float>(currentReader().length);
    cutAge -= static_cast<float>(hop) * currentReader().ratio - static_cast<float>(hop);
    if (std::abs(cutAge - targetAge) <= period)
        return false;
    cutAge -= std::copysign(period / refineFactor, cutAge - targetAge);
    if (std::abs(cutAge - targetAge) > period)
        cutAge = targetAge;
    return true;
}

/// Updates the lock, and keeps a grain of the period that it answers inside the history.
PeriodSearch::Refinement AutoTuneVoice::measurePeriod(bool& jumped) {
    const auto estimate = search.search(history->decimated, cutAge, isLocked() ? currentReader().length : 0,
                                        kPeakThresholdShare * thresholds.low, !refine);
    PeriodSearch::Refinement found;
    if (estimate.period > 0 && static_cast<float>(estimate.period) < kUsableRangeShare * search.longestPeriod())
        found = refine ? PeriodSearch::refine(history->full, cutAge, estimate.period)
                       : PeriodSearch::Refinement{estimate.period};
    if (found.period < 0) {
        lockCount = 0;
        return {static_cast<int>(sampleRate / kUnvoicedGrainHz)};
    }

    const float exactPeriod = static_cast<float>(found.period) / refineFactor;
    if (cutAge < static_cast<float>(found.period + currentReader().fadeLength)) {
        cutAge += exactPeriod;
        jumped = true;
    }
    if (cutAge > static_cast<float>(history->full.length())) {
        cutAge -= exactPeriod;
        jumped = true;
    }

    if (estimate.confidence > thresholds.high)
        lockCount = kMaxLock;
    else
        lockCount = estimate.confidence > thresholds.low ? std::min(lockCount + 1, kMaxLock) : 0;
    return found;
}

void AutoTuneVoice::retune(GrainReader& reader, float ratio) const {
    reader.ratio = reader.rate = ratio;
    if (formantMode) {
        const float following = clampUnit((std::max(ratio, 1.0f / ratio) - kFormantHoldRatio) * kFormantFollowSlope);
        reader.rate = formantFactor * blend(1.0f, ratio, following);
    }
}

void AutoTuneVoice::startGrain(int period, float targetHz) {
    current = 1 - current;
    GrainReader& grain = currentReader();
    grain.cut(history->full, cutAge, period);
    grain.frequencyHz = sampleRate / static_cast<float>(period);
    grain.voiced = isLocked();
    grain.ratio = grain.rate = 1.0f;
    if (!grain.voiced)
        return;

    retune(grain, targetHz / grain.frequencyHz);
    // The grain that fades out takes the new pitch too, so that the two do not beat.
    if (GrainReader& fading = previousReader(); fading.voiced) {
        const float ratio = targetHz / fading.frequencyHz;
        if (std::abs(ratio / fading.ratio - 1.0f) < kLargestRetune)
            retune(fading, ratio);
    }
}

int AutoTuneVoice::crossfadeFrames(bool wasLocked, bool jumped) const {
    const bool voiced = isLocked();
    const int shortest = readers[0].fadeLength;
    if (!jumped && !voiced && !wasLocked)
        return 1;
    if (voiced != wasLocked && lockCount != 0)
        return static_cast<int>(sampleRate * kLockChangeFadeShare / kUnvoicedGrainHz);
    if (voiced != wasLocked || jumped)
        return std::max(hop / 2, shortest);
    if (readers[0].ratio == 1.0f && readers[1].ratio == 1.0f)
        return static_cast<int>(sampleRate * kUnshiftedFadeSeconds);
    return formantMode ? static_cast<int>(static_cast<float>(hop) * kFormantFadeShare) : std::max(hop / 4, shortest);
}

} // namespace Nimb::T7M
