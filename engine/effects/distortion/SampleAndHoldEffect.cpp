/*
 * Repeats an input sample until a counter runs out, then takes the next, at a rate worked out from
 * a pitch. Parameter, note and tuning events merely set a flag; the next block turns them into
 * rate factors, applies the channel's bend and derives the holding period in frames. The bends
 * live in the module, written by MIDI or by the control tick, and the voices read them at each
 * block. When oversampling, the counter runs at quarter-frame steps and two decimators bring the
 * result back to one value per frame.
 */
#include "engine/effects/distortion/SampleAndHoldEffect.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "dsp/oversampling/Decimator5.h"
#include "engine/base/text/Numbers.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

// Each entry halves the holding rate, an octave down. The count and order must match the labels of
// "Sub" in the constructor.
constexpr float kSubFactors[] = {1.0f, 0.5f, 0.25f, 0.125f};
constexpr int kNumNotes = 128;
constexpr int kCoarseRange = 24;
constexpr ParameterRange kShiftSemitones{-24.0f, 24.0f};
/// Oversampled, the counter runs four times a frame, and two decimating stages take the rate back down.
constexpr float kOversampledStep = 0.25f;
/// The longest holds, in frames, for a step of one frame and of a quarter: above them, taking a step off the counter
/// can round back to the same value, and the hold would never end.
constexpr float kLongestPeriod = 1 << 24;
constexpr float kLongestOversampledPeriod = 1 << 22;

int coarseSemitones(float position) {
    // There are 49 choices, so index 0 means -24 semitones, 24 means none and 48 means 24.
    return choiceIndex(position, 2 * kCoarseRange + 1) - kCoarseRange;
}

} // namespace

struct SampleAndHoldEffect::Options {
    bool oversample = false;
    bool followNotesPitch = false;
    bool followPitchBend = false;
    bool useGlobalTuningScale = false;

    void describe(SettingsTable& table) {
        table.add("oversample", oversample);
        table.add("followNotesPitch", followNotesPitch);
        table.add("followPitchBend", followPitchBend);
        table.add("useGlobalTuningScale", useGlobalTuningScale);
    }
};

class SampleAndHoldEffect::Voice final : public VoiceOf<SampleAndHoldEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { pitchChanged = true; }
    void tuningChanged() override { pitchChanged = true; }
    // Parameters below kSub have no part in the pitch, so changing them costs no new rate.
    void handleParameterChange(int index, float) override { pitchChanged |= index >= kSub; }

    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        VoiceOf::noteOn(channel, note, velocity);
        pitchChanged = true;
    }

    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override {
        VoiceOf::setNote(note, velocity, restored);
        pitchChanged = true;
    }

    void applyInitialModulation() override {
        VoiceOf::applyInitialModulation();
        // Drops the sample held earlier, so that it does not sound in the new note. The counter
        // runs on, and the output of the hold is silent until it next runs out.
        held = 0.0f;
    }

    void resetDsp() override {
        firstDecimator.reset();
        secondDecimator.reset();
        held = 0.0f;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        updatePeriod();
        const float mix = getVoiceParameter(kDryWet);
        if (options.oversample)
            mapStereo(inputs, outputs, offset, count, [&](Stereo dry) { return blend(dry, holdFinely(dry), mix); });
        else
            mapStereo(inputs, outputs, offset, count, [&](Stereo dry) { return blend(dry, hold(dry, 1.0f), mix); });
        // A held sample that is not finite would be heard until the next hold.
        if (!isFinite(held) || !firstDecimator.isFinite() || !secondDecimator.isFinite())
            resetDsp();
        return true;
    }

private:
    /// The factors of the holding rate, apart from the bend, in the order that they are multiplied.
    struct RateFactors {
        float baseHz = 1.0f;
        float pitchRatio = 1.0f;
        float subFactor = 1.0f;
    };

    RateFactors computeRate() const {
        const Fendrel::TuningScale& scale =
            options.useGlobalTuningScale ? getTuningScale() : Fendrel::defaultTuningScale();
        const bool followsNote = options.followNotesPitch && getNote() != kGlobalNote;
        // A voice on the global note has no pitch to follow and falls back to "Base". That
        // position is scaled without rounding, so it can lie between two notes: 0.5 gives 63.5,
        // although the text names a whole note.
        const float note = followsNote ? static_cast<float>(getNote()) : getVoiceParameter(kBase) * (kNumNotes - 1);
        // The offsets add up in semitones and become one ratio. Fine at 0.75 gives 0.25, coarse
        // index 31 gives 7 and a centred shift gives 0, so the sum is 7.25.
        const float semitones = getVoiceParameter(kFine) - 0.5f +
                                static_cast<float>(coarseSemitones(getVoiceParameter(kCoarse))) +
                                valueIn(kShiftSemitones, getVoiceParameter(kShift));
        return {scale.getFrequency(note), semitonesToRatio(semitones),
                choiceEntry(kSubFactors, getVoiceParameter(kSub))};
    }

    void updatePeriod() {
        if (std::exchange(pitchChanged, false))
            rate = computeRate();
        // The bend can move at each control tick without setting pitchChanged, so it stays out of
        // the stored factors and is read afresh for every block.
        const float bend = options.followPitchBend ? clampedEntry(getModule().bends, getChannel()).ratio : 1.0f;
        // The period counts frames in both modes, as the oversampled counter takes quarter steps.
        // A rate of 480 Hz at 48000 Hz gives 100 frames.
        const float bentPeriod = getSampleRate() / (bend * rate.baseHz * rate.pitchRatio * rate.subFactor);
        // With a period below one step the counter would fall without end.
        period = options.oversample ? clampTo(bentPeriod, kOversampledStep, kLongestOversampledPeriod)
                                    : clampTo(bentPeriod, 1.0f, kLongestPeriod);
    }

    /// The counter keeps its fraction from one hold to the next, so the mean rate is exact.
    Stereo hold(Stereo input, float step) {
        // With a period of 2.5 and a step of 1 from a counter of 0, the first frame is held and
        // leaves 1.5, the second leaves 0.5, and the third falls to -0.5, is held and leaves 2.
        // Holds fall on frames 1, 3, 6 and 8, which is 2.5 frames apart on average. A new period
        // counts from the next hold, since the running count is not rescaled.
        counter -= step;
        if (counter < 0.0f) {
            counter += period;
            held = input;
        }
        return held;
    }

    /// Places the holds to a quarter of a frame.
    Stereo holdFinely(Stereo input) {
        const auto halfFrame = [&] {
            const Stereo earlier = hold(input, kOversampledStep);
            return firstDecimator.process(earlier, hold(input, kOversampledStep));
        };
        // The first half must be finished and stored before the second starts. As two arguments of
        // one call they could run in either order, and both move the counter and the first
        // decimator.
        const Stereo earlier = halfFrame();
        return secondDecimator.process(earlier, halfFrame());
    }

    const Options& options = getModule().options;
    bool pitchChanged = true;
    RateFactors rate;
    float period = 1.0f;
    float counter = 0.0f;
    Stereo held;
    Decimator5<Stereo> firstDecimator;
    Decimator5<Stereo> secondDecimator;
};

SampleAndHoldEffect::SampleAndHoldEffect(const ModuleContext& context)
    : MvnEffect(context), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Sub", .text = choiceText({"0", "-1", "-2", "-3"})},
        {.name = "Base",
         .defaultValue = 0.5f,
         .text = [this](float value) { return noteNumberText(choiceIndex(value, kNumNotes)); }},
        {.name = "Coarse",
         .defaultValue = 0.5f,
         .text = [](float value) { return std::to_string(coarseSemitones(value)); },
         .bipolar = true},
        {.name = "Fine", .defaultValue = 0.5f, .text = integerText(-50, 50), .bipolar = true},
        {.name = "Shift",
         .defaultValue = 0.5f,
         .text = [](float value) { return Fendrel::formatFixed(valueIn(kShiftSemitones, value)); },
         .bipolar = true},
    });
}

void SampleAndHoldEffect::Bend::set(float newSemitones) {
    // Skips the conversion to a ratio when the bend has not moved, which matters as the control
    // tick sets all the channels each time.
    if (std::exchange(semitones, newSemitones) != newSemitones)
        ratio = semitonesToRatio(semitones);
}

void SampleAndHoldEffect::pitchBend(std::uint8_t channel, float value) {
    const Performance& performance = getOwnerInstrument().performance;
    const int range = value > 0.5f ? performance.bendUp : performance.bendDown;
    // The centre is 0.5, and each side has its own range. With bendUp at 2, a value of 0.75 gives
    // 1 semitone; with bendDown at 12, a value of 0.25 gives -6.
    clampedEntry(bends, channel).set((2.0f * value - 1.0f) * static_cast<float>(range));
    MvnEffect::pitchBend(channel, value);
}

void SampleAndHoldEffect::controlRateTick() {
    if (const LayerBase* layer = getOwnerLayer()) {
        // This overwrites what pitchBend() stored in the same entries. Without a layer those
        // values stay in force.
        for (std::size_t channel = 0; channel < bends.size(); ++channel)
            bends[channel].set(layer->getLayerChannelValue(static_cast<std::uint8_t>(channel)));
    }
    MvnEffect::controlRateTick();
}

std::unique_ptr<Fendrel::IVoiceManager> SampleAndHoldEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
