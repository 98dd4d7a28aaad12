/*
 * Splits each channel into a low and a high band and turns down the highs alone. The louder of the
 * two high bands sets one gain for both channels, so the stereo image stays put. Pressure lifts
 * the highs before they are measured as well as in the output. Key Listen replaces the output with
 * the plain high bands, while the gain goes on being tracked.
 */
#include "effects-library/dynamics/DeEsser.h"

#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kFrequencyType(1000.0f, 16000.0f, "Hz");
const kvParameterTypeFloat kThresholdType(-60.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeFloat kPressureType(0.0f, 20.0f, "dB", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .name = "Key Listen", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Freq", .name = "Tune", .type = &kFrequencyType, .defaultValue = 0.5f},
    {.id = "Thresh", .name = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Pressure", .type = &kPressureType, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == DeEsser::kParameterCount);

constexpr float kAttackSeconds = 0.0001f;
constexpr float kReleaseSeconds = 0.031622777f;
/// The crossover lies below the tuned frequency, which so falls well inside the treble band.
constexpr float kCrossoverRatio = 0.75f;
/// Natural logarithms of ten to the third and of ten: Threshold spans three decades of inverse level, Pressure one.
constexpr float kThresholdNepers = 6.9078f;
constexpr float kPressureNepers = 2.3026f;

} // namespace

DeEsser::DeEsser(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void DeEsser::prepare() {
    leftSplitter.reset();
    rightSplitter.reset();
    reapplyParameters();
    // The follower tracks the gain, not the level, so its fall is the attack and its rise the
    // release.
    gain = {.riseCoefficient = coefficientForTime(kReleaseSeconds, sampleRate),
            .fallCoefficient = coefficientForTime(kAttackSeconds, sampleRate),
            .value = 1.0f};
    lowestGain = kNoGainYet;
    reportedGain = 1.0f;
}

void DeEsser::applyParameter(int index, float value) {
    switch (index) {
    case kKeyListen:
        listening = kvTypeOnOff.toStep(value) != 0;
        break;
    case kFrequency:
        // As a fraction of half the sample rate: a Tune of 4000 Hz puts the crossover at 3000 Hz,
        // which is 0.125 at 48000 Hz.
        for (kvAllpassSplitter* splitter : {&leftSplitter, &rightSplitter})
            splitter->setFrequency(2.0f * kCrossoverRatio * kFrequencyType.toPlain(value) / sampleRate);
        break;
    case kThreshold:
        // From 1 at 0 dB to about 1000 at -60 dB.
        inverseThreshold = std::exp((1.0f - value) * kThresholdNepers);
        break;
    case kPressure:
        pressure = std::exp(kPressureNepers * value);
        break;
    }
}

void DeEsser::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // A `lowestGain` of 1 counts as a reading, so the next query reports no reduction rather
        // than the last one again.
        gain.value = lowestGain = 1.0f;
        return;
    }

    for (int frame = 0; frame < block.frames; ++frame) {
        const auto left = leftSplitter.tick(block.inLeft[frame] + kAntiDenormal);
        const auto right = rightSplitter.tick(block.inRight[frame] + kAntiDenormal);
        // With a threshold of 0.1, a pressure of 2 and highs of 0.4 this is 8. The gain settles at
        // 1/8, and the highs leave at 0.4 * 2 / 8 = 0.1, the threshold. The `max` below keeps
        // quiet highs at a gain of 1 and prevents a division by zero.
        const float excess = pressure * inverseThreshold * std::max(std::abs(left.high), std::abs(right.high));
        const float trebleGain = pressure * gain.process(1.0f / std::max(excess, 1.0f));
        lowestGain = std::min(lowestGain, gain.value);
        block.outLeft[frame] = listening ? left.high : left.low + left.high * trebleGain;
        block.outRight[frame] = listening ? right.high : right.low + right.high * trebleGain;
    }
}

kvData DeEsser::getData(int code) {
    if (code != kGainQuery)
        return {};
    if (lowestGain < kNoGainYet)
        reportedGain = lowestGain;
    lowestGain = kNoGainYet;
    return kvData::of(reportedGain);
}

} // namespace Nimb::T7M
