/*
 * Turns the host's parameters into eight filter bands and an output gain, and runs these over
 * stereo blocks. A changed parameter reaches applyParameter, which reads the stored values back
 * and retunes the whole band concerned. In a block the output stage fills the output buffers
 * first, and the bands then filter those buffers in place. Commands and queries share the curve
 * and meter members with the audio path. The sample rate has to be known before parameters are
 * applied, since frequencies are scaled by it.
 */
#include "effects-library/eq/ParametricEQ.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kLowCutFreqType(20.0f, 8000.0f, "Hz");
const kvParameterTypeExp kLowMidFreqType(40.0f, 8000.0f, "Hz");
// Takes the place of kLowMidFreqType once the three band command arrives.
const kvParameterTypeExp kWideMidFreqType(40.0f, 16000.0f, "Hz");
const kvParameterTypeExp kHighMidFreqType(120.0f, 16000.0f, "Hz");
const kvParameterTypeExp kHighFreqType(1200.0f, 20000.0f, "Hz");
const kvParameterTypeExp kHighCutFreqType(120.0f, 20000.0f, "Hz");
const kvParameterTypeCutBoost kShelfGainType(-12.0f, 12.0f);
const kvParameterTypeCutBoost kBellGainType(-18.0f, 18.0f);
const kvParameterTypeExp kShelfQType(0.4f, 2.0f, "", "%.2f");
const kvParameterTypeExp kBellQType(0.4f, 10.0f, "", "%.2f");
const kvParameterTypeString kSlopeType("6 dB|12 dB|18 dB|24 dB");
const kvParameterTypeString kShapeType("Shelf|Bell");
const kvParameterTypeString kSwitchType("Off|On");

// The rows must follow the order of the Parameter enum: applyParameter sorts indices by range, and
// the row offsets below count on from a band's frequency.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LowCutFreq", .name = "Low Cut Freq", .type = &kLowCutFreqType, .defaultValue = 0.0f},
    {.id = "LowCutType", .name = "Low Cut Type", .type = &kSlopeType, .defaultValue = 0.4f},
    {.id = "LowCutIn", .name = "Low Cut", .type = &kSwitchType, .defaultValue = 0.0f},
    {.id = "LowFreq", .name = "Low Freq", .type = &kvTypeFreqLow, .defaultValue = 0.4114f},
    {.id = "LowGain", .name = "Low Gain", .type = &kShelfGainType, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "LowQ", .name = "Low Q", .type = &kShelfQType, .defaultValue = 0.57f, .dynamicType = true},
    {.id = "LowType", .name = "Low Type", .type = &kShapeType, .defaultValue = 0.0f},
    {.id = "LowIn", .name = "Low", .type = &kSwitchType, .defaultValue = 1.0f},
    {.id = "LowMidFreq", .name = "Low Mid Freq", .type = &kLowMidFreqType, .defaultValue = 0.3038f},
    {.id = "LowMidGain", .name = "Low Mid Gain", .type = &kBellGainType, .defaultValue = 0.5f},
    {.id = "LowMidQ", .name = "Low Mid Q", .type = &kBellQType, .defaultValue = 0.2839f},
    {.id = "LowMidIn", .name = "Low Mid", .type = &kSwitchType, .defaultValue = 1.0f},
    {.id = "HighMidFreq", .name = "High Mid Freq", .type = &kHighMidFreqType, .defaultValue = 0.575f},
    {.id = "HighMidGain", .name = "High Mid Gain", .type = &kBellGainType, .defaultValue = 0.5f},
    {.id = "HighMidQ", .name = "High Mid Q", .type = &kBellQType, .defaultValue = 0.2839f},
    {.id = "HighMidIn", .name = "High Mid", .type = &kSwitchType, .defaultValue = 1.0f},
    {.id = "HighFreq", .name = "High Freq", .type = &kHighFreqType, .defaultValue = 0.5721f},
    {.id = "HighGain", .name = "High Gain", .type = &kShelfGainType, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "HighQ", .name = "High Q", .type = &kShelfQType, .defaultValue = 0.57f, .dynamicType = true},
    {.id = "HighType", .name = "High Type", .type = &kShapeType, .defaultValue = 0.0f},
    {.id = "HighIn", .name = "High", .type = &kSwitchType, .defaultValue = 1.0f},
    {.id = "HighCutFreq", .name = "High Cut Freq", .type = &kHighCutFreqType, .defaultValue = 1.0f},
    {.id = "HighCutType", .name = "High Cut Type", .type = &kSlopeType, .defaultValue = 0.4f},
    {.id = "HighCutIn", .name = "High Cut", .type = &kSwitchType, .defaultValue = 0.0f},
    {.id = "Gain", .name = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
};
// Catches a missing or surplus row, but not two rows that have changed places.
static_assert(std::size(kParameters) == ParametricEQ::kParameterCount);

/// Where the other rows of a band lie, counted from its frequency.
constexpr int kGainRow = 1;
constexpr int kQRow = 2;
constexpr int kShapeRow = 3;
// Holds for the low and high bands, where kLowFreq is 3 and kLowIn is 7. The mid bands have no
// shape row, so their switch is passed to tuneBand by name.
constexpr int kOuterSwitchRow = 4;
constexpr int kSlopeRow = 1;
constexpr int kCutSwitchRow = 2;

/// The two sections of a cut. A width of 0 leaves the second one off.
struct Slope {
    bool startsWithFirstOrder;
    float firstWidth;
    float secondWidth;
};
// Indexed by the step of kSlopeType, so the two must keep the same order. A width is the
// reciprocal of Q, as in tuneBand: the 24 dB row pairs a Q of about 0.54 with one of 1.31, whose
// product is 0.707, or -3 dB at the corner.
constexpr Slope kSlopes[] = {
    {true, 1.414f, 0.0f}, {false, 1.414f, 0.0f}, {true, 1.414f, 1.111f}, {false, 1.847759f, 0.765367f}};

/// Asks for an analyser. Without one it answers as the left meter.
constexpr int kAnalyserQuery = 28;
constexpr float kMeterScale = 0.2f;

} // namespace

// Rates below 32 kHz count as 32 kHz for the fade, so 22050 prepares it with 32000.
void ParametricEQ::GainStage::prepare(float sampleRate) {
    constexpr float kLowestSampleRate = 32000.0f;
    fade.prepare(std::max(sampleRate, kLowestSampleRate));
}

// Only notes the target; process takes it up when no fade is running. Gains within 0.1 dB of zero
// become exactly 1, which lets process compare for equality and pass the block through.
void ParametricEQ::GainStage::setGain(float gainDb) {
    constexpr float kInaudibleDb = 0.1f;
    target = std::abs(gainDb) < kInaudibleDb ? 1.0f : decibelsOverTwentyToLevel(gainDb);
}

void ParametricEQ::GainStage::process(const StereoBlock& block) {
    const auto applyGain = [&](auto nextGain) {
        for (int frame = 0; frame < block.frames; ++frame) {
            const float frameGain = nextGain();
            block.outLeft[frame] = block.inLeft[frame] * frameGain;
            block.outRight[frame] = block.inRight[frame] * frameGain;
        }
    };
    // Returning here leaves a new target waiting until the fade is over, so a fade is not
    // redirected halfway.
    if (!fade.hasEnded()) {
        applyGain([this] { return gain + fadeSpan * fade.next(); });
        return;
    }

    if (gain == 1.0f)
        block.passThrough();
    else
        applyGain([steady = gain] { return steady; });
    // This block has already gone out at the old gain, and the fade begins with the next one. The
    // span must be taken before gain is overwritten: from 1.0 to 0.5 it is 0.5, added to the new
    // gain in shrinking shares.
    if (gain != target) {
        fadeSpan = gain - target;
        gain = target;
        fade.start();
    }
}

ParametricEQ::ParametricEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

// Smoothing is off while the parameters are reapplied, so that the bands start at their values
// instead of gliding there from old ones. The snap has to follow the reapplying, which sets the
// gain's target.
void ParametricEQ::prepare() {
    outputStage.prepare(sampleRate);
    for (kvEqualizerBand& band : bands) {
        band.setSampleRate(sampleRate);
        band.smoothChanges = false;
    }
    reapplyParameters();
    for (kvEqualizerBand& band : bands)
        band.smoothChanges = true;
    outputStage.snap();
    curveDb = {};
    peaks.reset();
}

// Goes through the type in the parameter's info, not a fixed constant, because the outer bands
// swap theirs: the top position of a gain means 12 dB for a shelf and 18 dB for a bell.
float ParametricEQ::plainValue(int index) const {
    return getParameterInfo(index)->type->toPlain(getParameter(index));
}

// The value is ignored because a band needs all its rows at once and reads them from the store.
// Each test relies on the ones before it: index 9 fails the first two and lands in the low mid
// band, whose last row is 11.
void ParametricEQ::applyParameter(int index, float /*value*/) {
    if (index <= kLowCutIn)
        applyCut(kLowCut1, kLowCutFreq, BandType::firstOrderHighpass, BandType::highpass);
    else if (index <= kLowIn)
        applyOuterBand(kLow, kLowFreq, BandType::lowShelf, index);
    else if (index <= kLowMidIn)
        tuneBand(kLowMid, kLowMidFreq, BandType::bell, kLowMidIn);
    else if (index <= kHighMidIn)
        tuneBand(kHighMid, kHighMidFreq, BandType::bell, kHighMidIn);
    else if (index <= kHighIn)
        applyOuterBand(kHigh, kHighFreq, BandType::highShelf, index);
    else if (index <= kHighCutIn)
        applyCut(kHighCut1, kHighCutFreq, BandType::firstOrderLowpass, BandType::lowpass);
    else
        outputStage.setGain(plainValue(kOutput));
}

// A cut owns two neighbouring bands, firstBand and the one after it. For 18 dB the first runs the
// first-order type and the second the second-order type; for 6 and 12 dB the second is off.
void ParametricEQ::applyCut(Band firstBand, Parameter frequencyRow, BandType firstOrder, BandType secondOrder) {
    // Frequencies go to the bands as shares of the Nyquist frequency: 1000 Hz at 48 kHz gives
    // about 0.0417.
    const float frequency = plainValue(frequencyRow) * 2.0f / sampleRate;
    const Slope& slope = kSlopes[kSlopeType.toStep(getParameter(frequencyRow + kSlopeRow))];
    const bool enabled = getParameter(frequencyRow + kCutSwitchRow) >= 0.5f;
    const bool steep = slope.secondWidth > 0.0f;
    bands[firstBand].setParameters(frequency, slope.firstWidth, 0.0f,
                                   slope.startsWithFirstOrder ? firstOrder : secondOrder, enabled);
    bands[firstBand + 1].setParameters(frequency, slope.secondWidth, 0.0f, steep ? secondOrder : BandType::off,
                                       enabled && steep);
}

void ParametricEQ::applyOuterBand(Band band, Parameter frequencyRow, BandType shelf, int changedRow) {
    const bool bell = kShapeType.toStep(getParameter(frequencyRow + kShapeRow)) != 0;
    // Any row but the shape leaves the ranges alone, so tuning is enough. The reapplied gain and Q
    // rows below come back through this branch, which ends the recursion.
    if (changedRow != frequencyRow + kShapeRow) {
        tuneBand(band, frequencyRow, bell ? BandType::bell : shelf, frequencyRow + kOuterSwitchRow);
        return;
    }
    // Both types change before either row is reapplied; otherwise the first tuning would mix a
    // gain in the new range with a Q in the old one.
    setParameterType(frequencyRow + kGainRow, bell ? kBellGainType : kShelfGainType);
    setParameterType(frequencyRow + kQRow, bell ? kBellQType : kShelfQType);
    // Storing them again tunes the band, and has the host read their new texts.
    reapplyParameter(frequencyRow + kGainRow);
    reapplyParameter(frequencyRow + kQRow);
}

// Width is the reciprocal of Q, so a Q of 2 gives 0.5. The Q types start at 0.4, which keeps the
// divisor away from 0.
void ParametricEQ::tuneBand(Band band, Parameter frequencyRow, BandType type, int switchRow) {
    bands[band].setParameters(plainValue(frequencyRow) * 2.0f / sampleRate, 1.0f / plainValue(frequencyRow + kQRow),
                              plainValue(frequencyRow + kGainRow), type, getParameter(switchRow) >= 0.5f);
}

bool ParametricEQ::isSettled() const {
    for (int band = 0; band < kBandCount; ++band) {
        if (runs(band) && !bands[band].isSettled())
            return false;
    }
    // In three band mode the output stage is not processed, so a fade pending there could not
    // finish and must not count.
    return threeBandMode || outputStage.isSettled();
}

void ParametricEQ::processBlock(const StereoBlock& block) {
    // Comes before the early return, so that the meters do not hold an old peak through silence.
    if (block.isInputSilent() && tailCounter <= 0)
        peaks.reset();
    // Unsettled bands or gain are reported here so that a change can finish even while the input
    // is silent.
    if (tailHasEnded(block, !isSettled()))
        return;

    // Either branch must fill the output buffers, because the bands below read from them.
    if (threeBandMode)
        block.passThrough();
    else
        outputStage.process(block);
    for (int band = 0; band < kBandCount; ++band) {
        if (runs(band))
            bands[band].processStereo(block.outLeft, block.outRight, block.frames);
    }
    if (metersActive && !threeBandMode) {
        for (int frame = 0; frame < block.frames; ++frame)
            peaks.track(block.outLeft[frame], block.outRight[frame]);
    }
}

bool ParametricEQ::handleCommand(int code, const void* data, int size) {
    // Needs no argument. The wider type is set before the row is reapplied, so that the band is
    // tuned by the new range. Nothing in this class leaves the mode again, not even prepare.
    if (code == kThreeBandCommand) {
        setParameterType(kLowMidFreq, kWideMidFreqType);
        reapplyParameter(kLowMidFreq);
        threeBandMode = true;
        return true;
    }
    const auto points = commandArgument<int>(data, size);
    // The test for a missing argument precedes the reads of its value. A refused count leaves the
    // old one in place.
    if (code != kCurvePointsCode || !points || *points < 1 || *points > kMaxCurvePoints)
        return false;
    curvePoints = *points;
    return true;
}

// Spaces the points evenly in pitch: at 48 kHz the middle of the curve is 20 * sqrt(1000), about
// 632 Hz. At 32 kHz the top falls from 20000 to 15984 Hz. The output gain is not part of the
// curve.
void ParametricEQ::drawCurve() {
    constexpr float kLowestHz = 20.0f;
    constexpr float kHighestHz = 20000.0f;
    /// The curve stops just short of the Nyquist frequency at low rates.
    constexpr float kHighestShareOfRate = 0.4995f;
    constexpr int kFewestIntervals = 10;
    /// A magnitude of 0 shows as -300 dB.
    constexpr float kLeastMagnitude = 1e-15f;
    const float highestHz = std::min(kHighestHz, kHighestShareOfRate * sampleRate);
    // One point more than this is computed, so 511 intervals just fill the arrays of 512.
    const int intervals = std::clamp(curvePoints, kFewestIntervals, kMaxCurvePoints - 1);

    std::array<float, kMaxCurvePoints> frequencies{};
    std::array<float, kMaxCurvePoints> magnitudes{};
    std::array<float, kMaxCurvePoints> product{};
    product.fill(1.0f);
    for (int point = 0; point <= intervals; ++point) {
        const float position = static_cast<float>(point) / static_cast<float>(intervals);
        frequencies[point] = 2.0f * inverseSampleRate * kLowestHz * std::pow(highestHz / kLowestHz, position);
    }
    for (const kvEqualizerBand& band : bands) {
        // A band that answers false leaves the product as it is. The product covers the whole
        // arrays, but only the points up to intervals are read afterwards.
        if (band.getMagnitudeResponse(std::span(frequencies).first(intervals + 1), magnitudes))
            std::ranges::transform(product, magnitudes, product.begin(), std::multiplies());
    }
    for (int point = 0; point <= intervals; ++point)
        curveDb[point] = 20.0f * std::log10(std::max(product[point], kLeastMagnitude));
}

kvData ParametricEQ::getData(int code) {
    switch (code) {
    case kCurvePointsCode:
        return kvData::of(curvePoints);
    case kCurveQuery:
        drawCurve();
        // The curve lives in a member, so the address stays valid after the return.
        return {curveDb.data(), (curvePoints - 1) * static_cast<int>(sizeof(float))};
    case kAnalyserQuery:
    case kOutputLeftQuery:
    case kOutputRightQuery:
        // The first query switches tracking on, so its own answer comes from before any peak was
        // tracked.
        metersActive = true;
        return answer((code == kOutputRightQuery ? peaks.right : peaks.left).read(kMeterScale));
    default:
        return {};
    }
}

} // namespace Nimb::T7M
