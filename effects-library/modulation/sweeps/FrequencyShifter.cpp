/*
 * Shifts a signal by multiplying two versions of it, a quarter cycle apart, with the sine and
 * cosine of an oscillator and adding the products, which leaves one sideband. Shifting both ways
 * needs only the cosine. The shifted signal, freed of DC and clipped, feeds back into the next
 * frame. A new mode waits in modeTarget until processBlock has faded the mix to almost dry.
 */
#include "effects-library/modulation/sweeps/FrequencyShifter.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

// The steps are cast straight to Mode, so both must keep the same order.
const kvParameterTypeString kModeType("Up|Down|Up & Down|Stereo");
const kvParameterTypeExp kFrequencyType(0.01f, 10000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Freq", .type = &kFrequencyType, .defaultValue = 0.25f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == FrequencyShifter::kParameterCount);

/// In radians per second.
constexpr float kDcBlockerFrequency = 250.0f;
constexpr float kLargestFeedback = 0.95f;
constexpr float kLargestWetSample = 2.0f;
constexpr float kFadedOutMix = 0.01f;
/// Shifting both ways, the wet signal is taken down by this share of the feedback.
constexpr float kBothWaysFeedbackCut = 0.7f;

} // namespace

FrequencyShifter::FrequencyShifter(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void FrequencyShifter::prepare() {
    oscillator.reset();
    // A one-pole coefficient: at 48 kHz, 250 / 48000 = 0.0052, a corner near 40 Hz.
    dcCoefficient = kDcBlockerFrequency / sampleRate;
    reapplyParameters();
    // The mix and the mode are taken over from what reapplyParameters has just written, so both
    // calls come after it.
    mix.snap();
    switchMode();
}

void FrequencyShifter::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        modeTarget = static_cast<Mode>(kModeType.toStep(value));
        break;
    case kFreq:
        oscillator.setFrequency(kFrequencyType.toPlain(value) / sampleRate);
        break;
    case kFeedback:
        feedback = kLargestFeedback * value;
        break;
    case kMix:
        mix.target = value;
        break;
    }
}

// Clears the filter and the loop, so that nothing made in the old mode circulates in the new one.
void FrequencyShifter::switchMode() {
    mode = modeTarget;
    filter.reset();
    shifted = dcState = {};
}

// The loop shared by all modes. It calls modulate once a frame, after the oscillator has moved,
// with the input and the previous frame's output times the feedback. The wetGain acts on the
// output alone and leaves the loop as it is.
template <typename Modulate>
void FrequencyShifter::render(const StereoBlock& block, float wetGain, Modulate modulate) {
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input = Stereo(block.inLeft[frame], block.inRight[frame]) + kAntiDenormal;
        oscillator.step();
        // The clip sits inside the loop and bounds what is fed back. The DC state then sums up the
        // clipped result, so it settles where the output has no mean.
        shifted = hardClip(modulate(input, shifted * feedback) - dcState, kLargestWetSample);
        dcState += shifted * dcCoefficient;

        const Stereo output = blend(input, shifted * wetGain, mix.current);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        mix.next();
    }
}

void FrequencyShifter::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // There is nothing left to fade, so the mix and the mode change at once.
        mix.snap();
        mode = modeTarget;
        return;
    }

    // While a mode is pending the mix heads for 0, and mix.target keeps the user's setting. The
    // block that switches still fades down; the next one finds the modes equal and fades back up.
    mix.step = rampStep(mix.current, mode == modeTarget ? mix.target : 0.0f);
    if (mode != modeTarget && mix.current < kFadedOutMix)
        switchMode();
    filter.flipOffset();

    if (mode == Mode::upAndDown) {
        // A product with a cosine splits a tone into two sidebands of half its level, so the input
        // is doubled. At the largest feedback, 0.95, the wet gain is 1 - 0.7 * 0.95 = 0.335.
        render(block, 1.0f - kBothWaysFeedbackCut * feedback,
               [this](Stereo input, Stereo fedBack) { return (fedBack + 2.0f * input) * oscillator.minusCosine; });
        return;
    }
    // The sign of the sine term picks the sideband that remains. Stereo gives (-1, 1): left goes
    // down and right goes up.
    const Stereo direction(mode == Mode::up ? 1.0f : -1.0f, mode == Mode::down ? -1.0f : 1.0f);
    render(block, 1.0f, [this, direction](Stereo input, Stereo fedBack) {
        filter.process(fedBack + input);
        return filter.quadrature * (direction * oscillator.sine) + filter.inPhase * oscillator.minusCosine;
    });
}

} // namespace Nimb::T7M
