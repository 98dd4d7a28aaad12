/*
 * Measures the loudness of both channels together and turns it into one gain per frame, leaving it
 * to derived classes to apply that gain. For each block a voice smooths the power, converts it to
 * decibels, follows it with attack and release, and puts it through the static law. The results
 * land in two arrays owned by the module, so they describe the voice that rendered last. The
 * displayed curve sets up a law of its own through the same shapeLaw() as the voices, but leaves
 * out timing and makeup.
 */
#include "engine/effects/dynamics/CompressorBase.h"

#include "dsp/maths/Units.h"
#include "engine/base/display/ComputedCurve.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// Ratios of 1 and above never come near the limit. It keeps absurd settings from overflowing: a full-scale sample
/// times the law's gain times the makeup gain, each at this limit, is still a finite float.
float limitedGain(float gainDb) {
    // This is a factor of about 1.84e19. Its square, about 3.39e38, just fits below the largest
    // float of about 3.40e38, so there is hardly room to raise it.
    constexpr float kLoudestGainDb = 385.3f;
    return dbToLinear(std::min(gainDb, kLoudestGainDb));
}

std::string autogainText(float value) {
    // "OFF" stands for exactly 0; a value of 0.001 still reads "0 %".
    return value == 0.0f ? "OFF" : fmt::format("{} %", std::lrint(value * 100.0f));
}

} // namespace

CompressorBase::CompressorBase(const ModuleContext& context)
    : ModuleWithCurve(context), MvnQmodSource({"RMS", "Gain Reduction"}) {
    addParameters<kAttack, kParameterCount>({
        {.name = "Attack", .text = timeText(options.attackMs), .range = following(options.attackMs)},
        {.name = "Release",
         .defaultValue = 0.5f,
         .text = timeText(options.releaseMs),
         .range = following(options.releaseMs)},
        {.name = "Window",
         .defaultValue = 0.5f,
         .text = timeText(options.windowMs),
         .range = following(options.windowMs)},
        {.name = "Threshold",
         .defaultValue = 0.5f,
         .text = [this](float value) { return decibelText(options.thresholdDbAt(value)); },
         .range =
             [this] {
                 return ParameterRange{options.minThresholdDb, 0.0f};
             },
         .normalize =
             [this](float levelDb) {
                 // The bounds are reversed against the range above: 0 dB lies at position 0 and
                 // the lowest threshold at position 1.
                 return positionIn({0.0f, options.minThresholdDb}, levelDb);
             }},
        {.name = "Ratio",
         .defaultValue = 0.5f,
         .text = [this](float value) { return fmt::format("{:.2f}:1", shownRatio(options.slopeAt(value))); },
         .normalize = [this](float ratio) { return options.ratioValueOf(shownRatio(ratio)); }},
        {.name = "Autogain", .defaultValue = 1.0f, .text = autogainText},
        {.name = "Range",
         .text = [this](float value) { return decibelText(valueIn(options.rangeDb, value)); },
         .range = following(options.rangeDb)},
        {.name = "Upwards", .text = [](float value) { return isOn(value) ? "Upwards" : "Downwards"; }},
        {.name = "Knee Width",
         .text = [this](float value) { return fmt::format("{:.1f}", options.kneeDbAt(value)); },
         .range =
             [this] {
                 return ParameterRange{0.0f, options.maxKneeDb};
             }},
    });
    // The curve shows the law at rest and before makeup, so the three times and "Autogain" need no
    // redraw.
    addCurveParameters({kThreshold, kRatio, kRange, kUpwards, kKneeWidth});
    resetGains();
}

float CompressorBase::shownRatio(float slope) const {
    // A slope of 0.25 shows as 4, and 4 leads back to 0.25. Zero is kept out of the division and
    // gives 1.
    return slope != 0.0f ? 1.0f / slope : 1.0f;
}

void CompressorBase::resetGains() {
    // computeGains() writes one entry per frame without checking the size, so a block must not be
    // longer than getControlRate() frames. Assigning can also move the storage, which ends the use
    // of pointers taken from getGains() before.
    gains.assign(static_cast<std::size_t>(getControlRate()), 1.0f);
    makeups.assign(gains.size(), 1.0f);
}

void CompressorBase::shapeLaw(GainComputer& law, int index, float value) const {
    // Other indices fall through unchanged, and callers rely on this by passing on whatever they
    // do not handle. The ratio is absent because the law takes the slope with each call, which
    // lets a voice smooth it.
    if (index == kThreshold)
        law.thresholdDb = options.thresholdDbAt(value);
    else if (index == kRange)
        law.rangeDb = valueIn(options.rangeDb, value);
    else if (index == kUpwards)
        law.upwards = isOn(value);
    else if (index == kKneeWidth)
        law.setKnee(options.kneeDbAt(value));
}

std::unique_ptr<Fendrel::SampleProvider> CompressorBase::createCurve(int numPoints, int) const {
    return std::make_unique<Fendrel::ComputedCurve>(
        numPoints, [this](std::span<float> points) { computeCurve(points); }, Fendrel::ValueRange::Positive);
}

void CompressorBase::computeCurve(std::span<float> points) const {
    GainComputer law;
    for (const int index : {kThreshold, kRange, kUpwards, kKneeWidth})
        shapeLaw(law, index, getLimitedParameter(index));
    const float slope = options.slopeAt(getLimitedParameter(kRatio));

    for (std::size_t i = 0; i < points.size(); ++i) {
        const float inputDb = valueIn(options.shownDb, static_cast<float>(i) / static_cast<float>(points.size()));
        // The range is the floor of the gain: where the law asks for -30 dB and the range is -20
        // dB, the point is drawn 20 dB below its input.
        const float outputDb = inputDb + std::max(law.rangeDb, law.gainDb(inputDb, slope));
        points[i] = clampUnit(positionIn(options.shownDb, outputDb));
    }
}

void CompressorBase::DetectorVoice::prepare() {
    makeup.setTime(options.makeupSmoothingMs, getSampleRate());
    slope.setTime(options.ratioSmoothingMs, getSampleRate());
}

float CompressorBase::DetectorVoice::poleOf(ParameterRange timeMs, float value) const {
    return seriesTimeCoefficient(valueIn(timeMs, value), getSampleRate());
}

void CompressorBase::DetectorVoice::handleParameterChange(int index, float value) {
    if (index == kAttack) {
        envelopeDb.attackPole = poleOf(options.attackMs, value);
    } else if (index == kRelease) {
        envelopeDb.releasePole = poleOf(options.releaseMs, value);
    } else if (index == kWindow) {
        power.pole = poleOf(options.windowMs, value);
    } else if (index == kRatio) {
        makeupFactor = options.makeupFactorAt(value);
        slope.setTarget(options.slopeAt(value));
    } else {
        getModule().shapeLaw(law, index, value);
    }

    // This comes after the branches above, because the makeup is computed from the threshold and
    // the makeup factor that they have just stored.
    if (index == kThreshold || index == kRatio || index == kAutogain)
        updateAutogain();
}

void CompressorBase::DetectorVoice::updateAutogain() {
    // The widest settings can overflow this sum; held finite, it still gives no makeup when autogain is off.
    constexpr float kLargest = std::numeric_limits<float>::max();
    // With a threshold of -20 dB, a factor of 0.25 and no fixed makeup, this is -5 + 20 = 15 dB.
    // Autogain at half then asks for 7.5 dB.
    const float fullMakeupDb =
        std::clamp(law.thresholdDb * makeupFactor - law.thresholdDb + options.fixedMakeupDb, -kLargest, kLargest);
    makeup.setTarget(limitedGain(fullMakeupDb * getVoiceParameter(kAutogain)));
}

void CompressorBase::DetectorVoice::reservedVoiceHook20() {
    // The target must be current before the snap, or the makeup would jump to an outdated value.
    updateAutogain();
    makeup.snap();
    slope.snap();
}

void CompressorBase::DetectorVoice::resetDsp() {
    // The level is in decibels, so 0 is full scale and not silence: the envelope starts high and
    // comes down at the release rate.
    envelopeDb.level = 0.0f;
    makeup.snap();
    slope.snap();
}

CompressorBase::DetectorVoice::BlockGains CompressorBase::DetectorVoice::computeGains(float** inputs, int offset,
                                                                                      int count) {
    CompressorBase& compressor = getModule();
    const std::span<float> values(compressor.gains.data(), static_cast<std::size_t>(count));
    const std::span<float> makeups(compressor.makeups.data(), values.size());
    measureLevels(inputs[0] + offset, inputs[1] + offset, values);
    // The array that held the levels now holds linear gains; the lowest gain comes back separately
    // because the decibel values are overwritten.
    const float lowestGainDb = levelsToGains(values, makeups);

    // This reading is the level at the end of the block, while the gain reduction below is the
    // block's deepest point, so a short dip still shows.
    compressor.setQmodValue(kRmsOutput, options.rmsOutputScale * power.getRms());
    compressor.setQmodValue(kGainReductionOutput, positionIn(options.rangeDb, lowestGainDb));
    return {.law = values.data(), .makeup = makeups.data()};
}

// The two passes work on copies of their state, which the compiler can keep in registers.

void CompressorBase::DetectorVoice::measureLevels(const float* left, const float* right, std::span<float> levelsDb) {
    PowerFollower meter = power;
    for (std::size_t i = 0; i < levelsDb.size(); ++i) {
        // The squares are added and not averaged, so the same signal in both channels counts as
        // twice the power of one channel alone.
        meter.processFloored(withFollowerFloor(left[i] * left[i] + right[i] * right[i]));
        levelsDb[i] = meter.getRms();
    }
    meter.recover();
    power = meter;

    for (float& level : levelsDb)
        level = linearToDb(level);
}

float CompressorBase::DetectorVoice::levelsToGains(std::span<float> values, std::span<float> makeups) {
    AttackReleaseFollower envelope = envelopeDb;
    float lowestDb = std::numeric_limits<float>::max();
    for (float& value : values) {
        // The slope advances once per frame, as its smoothing time was set from the sample rate;
        // the makeup does the same in the second loop.
        value = law.gainDb(envelope.process(value), slope.next());
        lowestDb = std::min(lowestDb, value);
    }
    envelope.recover();
    envelopeDb = envelope;
    slope.settle();

    for (std::size_t i = 0; i < values.size(); ++i) {
        // A gain of exactly 0 dB becomes exactly 1 without a conversion, so frames that the law
        // leaves alone are not altered by rounding.
        values[i] = values[i] == 0.0f ? 1.0f : limitedGain(values[i]);
        makeups[i] = makeup.next();
    }
    makeup.settle();
    return lowestDb;
}

} // namespace Mvn
