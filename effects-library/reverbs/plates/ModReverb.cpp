/*
 * Turns the grain parameters into one set of settings for two GrainShifter layers, and hands the
 * layers to render as functions of a single sample. applyParameter deals with the grain parameters
 * and passes the rest to the base class, while mix, mode and feedback are read afresh for each
 * block. prepare must come before the first block, because it sizes the rings that the layers read
 * and write.
 */
#include "effects-library/reverbs/plates/ModReverb.h"

#include "dsp/maths/Units.h"
#include "effects-library/framework/NumberText.h"
#include "effects-library/reverbs/plates/PlateParameters.h"

namespace Nimb::T7M {
namespace {

/// The shares of the plain and the granular signal, as "075/025".
class kvParameterTypeOctavesMix : public kvParameterTypeFloat {
public:
    kvParameterTypeOctavesMix() : kvParameterTypeFloat(0.0f, 100.0f, "", "%.2f") {}

    std::string getValueText(float value) const override {
        // Both numbers come from one truncated percentage, so they add up to 100: 12.9 percent
        // reads "088/012".
        const auto percent = static_cast<int>(toPlain(clampUnit(value)));
        return printNumber("%03d/", 100 - percent) + printNumber("%03d", percent);
    }
};

const kvParameterTypeOctavesMix kGranularMixType;
// The floor of 10 ms keeps the grain's frame count above 0, by which a starting grain divides.
const kvParameterTypeFloat kGrainLengthType(10.0f, 100.0f, "ms", "%.2f");
const kvParameterTypeInt kGrainPitchType(-24, 48, "semis", "%+d");

constexpr kvParameterDescriptor kLayerRows[] = {
    {.id = "OctaveMix", .name = "Base/Granular Mix", .type = &kGranularMixType, .defaultValue = 0.25f},
    {.id = "OctaveMode", .name = "Granular Mode", .type = &kPlateLayerModeType, .defaultValue = 0.0f},
    {.id = "OctaveFeedback", .name = "Granular Feedback", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
constexpr kvParameterDescriptor kGrainRows[] = {
    {.id = "GrainLength", .name = "Grain Length", .type = &kGrainLengthType, .defaultValue = 0.1111f},
    {.id = "GrainPitch", .name = "Grain Pitch", .type = &kGrainPitchType, .defaultValue = 0.75f},
    {.id = "GrainShape", .name = "Grain Shape", .type = &kvTypePercent, .defaultValue = 0.28f},
    {.id = "GrainSkew", .name = "Grain Skew", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
// The grain rows must stay last, as in the enum: applyParameter tells them from the base's by a
// single comparison.
constexpr auto kParameters = joinRows(kPlateNetworkRows, kLayerRows, kPlateOutputRows, kGrainRows);
static_assert(std::size(kParameters) == ModReverb::kParameterCount);

} // namespace

ModReverb::ModReverb(kvDSP_Parent* parent, const T7HostInfo* host) : PlateReverb(parent, host, kModulationSpeed) {
    declareParameters(kParameters);
}

void ModReverb::prepare() {
    PlateReverb::prepare();
    inputLayer.prepare(sampleRate);
    tankLayer.prepare(sampleRate);
}

void ModReverb::applyParameter(int index, float value) {
    if (index < kGrainLength)
        return PlateReverb::applyParameter(index, value);

    // A change to one grain parameter rebuilds all four settings. Running grains keep their own
    // copies, so it takes effect as new grains start. 20 ms at 48 kHz make 960 frames.
    inputLayer.settings = tankLayer.settings = {
        .grainFrames = static_cast<int>(kGrainLengthType.toPlain(getParameter(kGrainLength)) * sampleRate * 0.001),
        .pitchRatio = Fendrel::Dsp::equalTemperedRatio(kGrainPitchType.toStep(getParameter(kGrainPitch))),
        .skew = getParameter(kGrainSkew),
        .shape = getParameter(kGrainShape)};
}

void ModReverb::processBlock(const StereoBlock& block) {
    const float amount = getParameter(kGranularMix);
    const float feedback = getParameter(kGranularFeedback) - 0.5f;
    // The layer is captured by reference because its ring and grains must carry over from block to
    // block.
    const auto through = [=](GrainShifter& layer) {
        return
            [=, &layer](float sample) { return Fendrel::Dsp::blend(sample, layer.process(sample, feedback), amount); };
    };

    const OutputLaw law{.crossFeed = 1.0f - getParameter(kStereoWidth), .gain = kTapGain};
    // In this mode tankLayer does not run, so its ring and grains stand still until the mode
    // changes.
    if (getParameter(kGranularMode) < 0.5f)
        render(block, law, through(inputLayer), kUnshaped);
    else // Both layers start grains from the one generator, so each frame's input layer runs just before its tank.
        render(block, law, through(inputLayer), through(tankLayer), 1);
}

} // namespace Nimb::T7M
