/*
 * Turns each channel into a square wave as high as its own envelope, filters it and adds it to the
 * dry signal. prepare has to run first, since it sizes the wet buffers whose length processBlock
 * uses as its step. processBlock cuts the block into pieces; for each, renderPiece high-passes a
 * copy of the input, has square replace it sample by sample, filters the result and mixes it.
 * applyParameter only writes tunings, gains and switches, which the next rendering picks up.
 */
#include "effects-library/distortion/drives/DiodeClip.h"

#include "effects-library/framework/SharedTypes.h"

#include <array>

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kInputHighpassType(200.0f, 800.0f, "Hz", "%.0f");
const kvParameterTypeFloat kOutputHighpassType(1000.0f, 4000.0f, "Hz", "%.0f");
const kvParameterTypeFloat kOutputLowpassType(1000.0f, 12000.0f, "Hz", "%.0f");

// The rows stand in the order of DiodeClip::Parameter. The assertion below compares only the
// counts, so two swapped rows would still compile and put a control's name and range on another
// parameter.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "InHP", .name = "Input HP", .type = &kInputHighpassType, .defaultValue = 0.5f},
    {.id = "EnvRate", .name = "Env Speed", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "OutHP", .name = "Output HP", .type = &kOutputHighpassType, .defaultValue = 0.33333f},
    {.id = "OutLP", .name = "Output LP", .type = &kOutputLowpassType, .defaultValue = 0.4545f},
    {.id = "Wide", .type = &kvTypeOnOff},
    {.id = "Solo", .type = &kvTypeOnOff},
    {.id = "Oversampling", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "Level", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == DiodeClip::kParameterCount);

/// The converter holds at 50 kHz. Its period is e^(-ln(500 / sr) - 4.60517), which lies a little above sr / 50000.
constexpr float kHoldBaseHz = 500.0f;
// This is ln 100, the ratio of 50 kHz to the base of 500 Hz. At 96 kHz the period comes to about
// 1.92 frames, at 48 kHz to about 0.96.
constexpr float kLogHoldBaseToRate = 4.60517f;
constexpr float kQuantiserBiasSteps = 0.12575f;
const float kQuantiserScale = std::exp(kFinestQuantiserLogScale);
constexpr float kButterworthWidth = 1.414f;
/// The width of the second-order section that follows the first-order one in the input's high-pass.
constexpr float kInputSecondOrderWidth = 1.111f;
/// The oversampled path's anti-alias low-pass, as a fraction of the rate at which it runs.
constexpr float kDownsamplerCutoff = 0.45f;
/// The envelope runs over log rates 12 down to 0 as Envelope Rate rises.
constexpr float kFastestEnvelopeLogRate = 12.0f;
/// Level reaches +20 dB, on the square of its position.
constexpr float kMostLevel = 10.0f;
/// The rate of the converter's DC blocker.
constexpr float kConverterDcRate = 100.0f;

} // namespace

DiodeClip::DiodeClip(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void DiodeClip::prepare() {
    tailLength = static_cast<int>(sampleRate);
    // The extra frame keeps the length above zero, which the loop in processBlock needs in order
    // to move on, and a block of the largest size still fits in one piece.
    wetLeft.resize(host->maxBlockSize + 1);
    wetRight.resize(host->maxBlockSize + 1);
    channels.fill({});
    holdClock.start(sampleRate);
    holdClock.setPeriod(std::exp(-std::log(kHoldBaseHz / sampleRate) - kLogHoldBaseToRate));
    downsampler.reset();
    downsampler.setMode(0);
    downsampler.setCutoffAndResonance(kDownsamplerCutoff, 0.0f);

    // The bands need the sample rate before they are tuned. Smoothing stays off while the
    // parameters are reapplied, so that the filters start on their settings instead of sweeping
    // towards them, and comes back on for later changes.
    const std::array bands = {&inputFirstOrder, &inputSecondOrder, &outputHighpass, &outputLowpass};
    for (kvEqualizerBand* band : bands) {
        band->setSampleRate(sampleRate);
        band->smoothChanges = false;
    }
    reapplyParameters();
    for (kvEqualizerBand* band : bands)
        band->smoothChanges = true;
    // Has to follow the reapplied parameters, which set the target. Otherwise the level would
    // glide in from wherever it stood before.
    level.snap();
}

void DiodeClip::applyParameter(int index, float value) {
    using Type = kvEqualizerBand::Type;
    // The band takes its frequency as a fraction of half the sample rate: 600 Hz at 48 kHz becomes
    // 0.025.
    const auto tune = [&](kvEqualizerBand& band, const kvParameterType& frequencyType, float width, Type type) {
        band.setParameters(frequencyType.toPlain(value) * 2.0f / sampleRate, width, 0.0f, type, true);
    };
    switch (index) {
    // One control tunes both sections to the same frequency; in series they make a third-order
    // high-pass.
    case kInputHighpass:
        tune(inputFirstOrder, kInputHighpassType, kButterworthWidth, Type::firstOrderHighpass);
        tune(inputSecondOrder, kInputHighpassType, kInputSecondOrderWidth, Type::highpass);
        break;
    case kEnvelopeRate:
        envelopeCoefficient =
            coefficientForLogRate(kFastestEnvelopeLogRate - kFastestEnvelopeLogRate * value, sampleRate);
        break;
    case kOutputHighpass:
        tune(outputHighpass, kOutputHighpassType, kButterworthWidth, Type::highpass);
        break;
    case kOutputLowpass:
        tune(outputLowpass, kOutputLowpassType, kButterworthWidth, Type::firstOrderLowpass);
        break;
    case kWide:
        wide = value > 0.5f;
        break;
    case kSolo:
        dryGain = value > 0.5f ? 0.0f : 1.0f;
        break;
    case kOversampling:
        oversample = value > 0.5f;
        break;
    case kLevel:
        // The default position of 0.5 gives a gain of 2.5, about +8 dB; unity lies near 0.316.
        level.target = kMostLevel * (value * value);
        break;
    }
}

// The sign is that of what a converter and its DC blocker take away from the input: mostly its slow part, inverted.
inline float DiodeClip::square(int side, float input, bool takesSample) {
    Channel& channel = channels[side];
    // The envelope moves on every frame, also between the converter's samples. The small offset
    // keeps its state from decaying into denormals in silence.
    const float envelope = channel.envelope.lowpass(std::abs(input) + kAntiDenormal, envelopeCoefficient);
    if (takesSample)
        channel.held = quantiseWithBias(input, kQuantiserScale, kQuantiserBiasSteps);
    // With input and held sample both at 0.3 and the blocker's slow part at 0.2, the high-pass
    // gives about 0.1 and the difference is about -0.2, so the output is minus the envelope.
    const float difference = channel.dcBlocker.highpass(channel.held, kConverterDcRate / sampleRate) - input;
    // Only the sign of the signal counts, and zero counts as positive.
    const auto envelopeWithSignOf = [envelope](float signal) { return signal < 0.0f ? -envelope : envelope; };
    if (!oversample)
        return envelopeWithSignOf(difference);

    // Two values go through the low-pass per frame and only the second result is kept. The first
    // stands for the point midway between frames; its sum needs no halving, as only the sign is
    // used. From 0.3 to -0.1 the sum is 0.2, so the wave is still positive midway and negative at
    // the frame.
    downsampler.steepLowpass(side, envelopeWithSignOf(difference + channel.previousDifference));
    channel.previousDifference = difference;
    return 0.5f * downsampler.steepLowpass(side, envelopeWithSignOf(difference));
}

void DiodeClip::renderPiece(const StereoBlock& block, int start, int frames) {
    float* const left = wetLeft.samples();
    float* const right = wetRight.samples();
    // The filters work in place, so they get a copy and leave the input intact for the dry mix.
    std::copy_n(block.inLeft + start, frames, left);
    std::copy_n(block.inRight + start, frames, right);
    const std::array inputPasses{kvEqualizerBand::StereoPass{&inputFirstOrder, left, right},
                                 kvEqualizerBand::StereoPass{&inputSecondOrder, left, right}};
    kvEqualizerBand::processStereoTogether(inputPasses, frames);
    for (int frame = 0; frame < frames; ++frame) {
        // The clock advances once per frame for both channels. Advancing it inside square would
        // run it at twice the speed.
        const bool takesSample = holdClock.advance().has_value();
        left[frame] = square(0, left[frame], takesSample);
        right[frame] = square(1, right[frame], takesSample);
    }
    const std::array outputPasses{kvEqualizerBand::StereoPass{&outputHighpass, left, right},
                                  kvEqualizerBand::StereoPass{&outputLowpass, left, right}};
    kvEqualizerBand::processStereoTogether(outputPasses, frames);

    // Wide inverts the right wet signal, so with equal inputs the two wet parts cancel in a mono
    // sum.
    const float rightSign = wide ? -1.0f : 1.0f;
    for (int frame = 0; frame < frames; ++frame) {
        const float wetGain = level.glide(rampFactor);
        // Both inputs are read before either output is written, so the block may use the same
        // memory for input and output.
        const float dryLeft = dryGain * block.inLeft[start + frame];
        const float dryRight = dryGain * block.inRight[start + frame];
        block.outLeft[start + frame] = wetGain * left[frame] + dryLeft;
        block.outRight[start + frame] = wetGain * rightSign * right[frame] + dryRight;
    }
}

void DiodeClip::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // Resting the envelopes here lets the next sound build its square wave up from nothing
        // instead of from an old level.
        for (Channel& channel : channels)
            channel.envelope.low = kAntiDenormal;
        return;
    }

    // Blocks longer than the buffers are split: with 513 frames of buffer, 1200 frames go through
    // as 513, 513 and 174.
    for (int start = 0; start < block.frames; start += wetLeft.length())
        renderPiece(block, start, std::min(wetLeft.length(), block.frames - start));
    for (Channel& channel : channels)
        channel.dcBlocker.flushResidue();
}

} // namespace Nimb::T7M
