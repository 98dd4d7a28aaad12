/*
 * Follows the pitch of the left input and uses the glided period for both sides, either as a comb
 * delay or as the speed of a carrier. Each frame enters the histories and the tracker first,
 * whatever the mode, so a switch to the comb finds a filled history and a current pitch. The
 * remaining modes pass the input through.
 */
#include "effects-library/eq/HarmonicEQ.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

// The names must stay in the order of Mode, because applyParameter casts the step straight to it.
const kvParameterTypeString kModeType("EQ|Lowpass|Bandpass|Highpass|Comb|Ring Mod");
const kvParameterTypeExp kHarmonicType(0.5f, 4.0f, "", "%.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Smoothing", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Harmonic", .type = &kHarmonicType, .defaultValue = 0.5f},
    {.id = "Gain", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == HarmonicEQ::kParameterCount);

constexpr float kHistorySeconds = 0.1f;
constexpr float kFirstPitchHz = 1800.0f;
/// The period's glide has a time constant of e^-logRate seconds: from e^-8 (a third of a millisecond) to e^4.
constexpr float kFastestSmoothingLogRate = 8.0f;
constexpr float kSmoothingLogRateSpan = 12.0f;

} // namespace

HarmonicEQ::HarmonicEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void HarmonicEQ::prepare() {
    for (Ring* history : {&leftHistory, &rightHistory})
        history->resize(static_cast<int>(kHistorySeconds * sampleRate));
    tracker.prepare(sampleRate);
    hasFoundPitch = false;
    aimAt(sampleRate / kFirstPitchHz);
    carrierPhase = 0.0f;
    reapplyParameters();
}

void HarmonicEQ::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        mode = static_cast<Mode>(kModeType.toStep(value));
        break;
    case kSmoothing:
        smoothingCoefficient =
            coefficientForLogRate(kFastestSmoothingLogRate - kSmoothingLogRateSpan * value, sampleRate);
        break;
    case kHarmonic:
        harmonic = kHarmonicType.toPlain(value);
        break;
    case kGain:
        amount = value;
        break;
    }
}

void HarmonicEQ::aimAt(float frames) {
    periodFrames.target = frames;
    // The reciprocal glides on its own, so the carrier needs no division per frame. Midway from
    // 100 to 200 frames the period is 150, but the rate is 0.0075, the reciprocal of about 133.
    cyclesPerFrame.target = 1.0f / frames;
    if (!hasFoundPitch)
        snapRamps(periodFrames, cyclesPerFrame);
}

inline void HarmonicEQ::followPitch(float sample) {
    if (const auto estimate = tracker.process(sample)) {
        // The flag is set only after aimAt, so the first estimate snaps and later ones glide.
        aimAt(*estimate);
        hasFoundPitch = true;
    }
    periodFrames.glide(smoothingCoefficient);
    cyclesPerFrame.glide(smoothingCoefficient);
}

/// A sine made of two parabolas.
inline float HarmonicEQ::nextCarrier() {
    // A cycle spans 2, from -1 to 1, hence the factor: at 0.01 cycles per frame and harmonic 2 the
    // phase moves by 0.04 and repeats after 50 frames.
    carrierPhase += 2.0f * harmonic * cyclesPerFrame.current;
    while (carrierPhase > 1.0f)
        carrierPhase -= 2.0f;
    return (1.0f - std::abs(carrierPhase)) * carrierPhase * 4.0f;
}

void HarmonicEQ::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // After silence, the next sound's first estimate applies at once again.
        hasFoundPitch = false;
        return;
    }

    for (int frame = 0; frame < block.frames; ++frame) {
        float left = block.inLeft[frame];
        float right = block.inRight[frame];
        leftHistory.push(left);
        rightHistory.push(right);
        followPitch(left);
        if (mode == Mode::comb) {
            // The histories hold the dry input, so the comb has no feedback. A period of 100
            // frames at harmonic 2 reads 50 frames back.
            const float delayFrames = periodFrames.current / harmonic;
            // Gain 0.5 adds nothing; below it the delayed signal is subtracted, above it added.
            left += leftHistory.readLinear(delayFrames) * (amount - 0.5f) * 2.0f;
            right += rightHistory.readLinear(delayFrames) * (amount - 0.5f) * 2.0f;
        } else if (mode == Mode::ringModulator) {
            // Each side moves from itself towards itself times the carrier by the amount.
            const float carrier = nextCarrier();
            left += (carrier * left - left) * amount;
            right += (carrier * right - right) * amount;
        }
        block.outLeft[frame] = left;
        block.outRight[frame] = right;
    }
}

} // namespace Nimb::T7M
