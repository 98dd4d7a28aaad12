/*
 * Plays warped and random waveforms whose depth can fade in, and decides when a voice starts over.
 * Retriggers come from a parameter, a legato note, a note to a global module or the end of
 * one-shot mode, and lead to `restartCycle`, with or without a new fade. Each tick then advances
 * the fade and the oscillator together, unless a finished one-shot holds both. The preview uses an
 * oscillator of its own and a repeatable random sequence, apart from the shared one the voices
 * draw from.
 */
#include "engine/modulators/lfos/MvnLFOExt.h"

#include "dsp/generators/ExtendedLfo.h"
#include "dsp/maths/Random.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modulators/common/LegatoRetrigger.h"

#include <limits>

namespace Mvn {
namespace {

using Fendrel::Dsp::ExtendedLfo;
using Fendrel::Dsp::LfoShape;

/// The values of "retriggerWhenDisablingOneShot".
enum OneShotExit { kNever, kAlways, kUnlessRetriggerIsOn, kOnceEnded };

/// No length is refused but a negative one, under which the depth would fall without end.
constexpr float kLongestFadeSeconds = std::numeric_limits<float>::max();

// The cube keeps the sign and makes the middle of the control fine: 0.5 gives no warp, 0.75 gives
// 30 * 0.125 = 3.75, and 0 gives -30.
float warpOf(float shapeControl) {
    constexpr float kStrongestWarp = 30.0f;
    const float centred = 2.0f * shapeControl - 1.0f;
    return kStrongestWarp * (centred * centred * centred);
}

} // namespace

struct MvnLFOExt::Options {
    LfoShapeList shapes{LfoShape::RandomGlide};
    /// How many cycles of a random shape the display shows.
    std::int64_t randomCycles = 16;
    float maxFadeSeconds = 10.0f;
    bool restartFadeOnRetrigger = true;
    std::int64_t oneShotExit = kNever;

    void describe(SettingsTable& table) {
        table.add("randomCycles", randomCycles);
        table.add("maxFadeinTime", maxFadeSeconds, 0.0f, kLongestFadeSeconds);
        table.add("restartFadeinOnRetrigger", restartFadeOnRetrigger);
        table.add("retriggerWhenDisablingOneShot", oneShotExit);
    }

    void afterRead(const mvnjson::value& state) { shapes.read(state); }
    void afterWrite(mvnjson::value& state) const { shapes.write(state); }

    // Squared, so short fades get more of the travel: with a maximum of 10 seconds, a value of 0.5
    // gives 2.5 seconds.
    float fadeSecondsAt(float value) const { return value * value * maxFadeSeconds; }
};

class MvnLFOExt::Voice final : public VoiceOf<MvnLFOExt, ShapedVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        // Cleared before the base class starts, because the parameter handlers look at it and a
        // one-shot left from the last run could make them retrigger.
        oneShot = {};
        ShapedVoice::start();
        restartWithFade();
    }

    void handleParameterChange(int index, float value) override {
        switch (index) {
        case kRetrigger:
            if (isOn(value))
                retrigger();
            break;
        case kShapeControl:
            oscillator.setWarp(warpOf(value));
            break;
        // Switching on has no effect on the cycle in progress: `restartCycle` reads the switch
        // when the next one begins.
        case kOneShot:
            if (!isOn(value))
                leaveOneShot();
            break;
        case kNoteOnRetrigger:
            // A one-shot needs both switches, so losing this one during a one-shot starts the
            // voice over.
            if (!isOn(value) && oneShot.active)
                retrigger();
            break;
        default:
            ShapedVoice::handleParameterChange(index, value);
        }
    }

    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override {
        ShapedVoice::setNote(note, velocity, restored);
        // A legato retrigger restarts the fade even if `restartFadeOnRetrigger` is off.
        if (retriggersOnLegato(getVoiceParameter(kLegatoRetrigger), restored))
            restartWithFade();
    }

    void sourceHook() override {
        // Returning here also stops the fade, so a one-shot that ends before its fade stays at the
        // depth it had reached.
        if (!oneShot.allowsStep(oscillator.increment))
            return;
        fadeGain = std::min(fadeGain + fadeIncrement, 1.0f);
        setWaveValue(oscillator.next(SharedRandom::unipolar));
    }

    float getDepth() const override { return ShapedVoice::getDepth() * fadeGain; }

    void retrigger() {
        if (options.restartFadeOnRetrigger)
            restartWithFade();
        else
            restartCycle();
    }

private:
    void setRate(float hz, float secondsPerTick) override { oscillator.setCyclesPerStep(hz * secondsPerTick); }
    void setShape(LfoShape shape) override { oscillator.setShape(shape); }

    void restartWithFade() {
        // The fade's length in ticks. A fade of 2.5 seconds at 48000 Hz with 64 frames a tick
        // takes 1875 ticks, each adding 1/1875.
        const float ticks = options.fadeSecondsAt(getVoiceParameter(kFadeIn)) * getSampleRate() /
                            static_cast<float>(getModule().getControlRate());
        // A fade shorter than a tick takes more than the whole depth in one step, which the tick holds to 1.
        fadeGain = ticks != 0.0f ? 0.0f : 1.0f;
        fadeIncrement = ticks != 0.0f ? 1.0f / ticks : 1.0f;
        restartCycle();
    }

    void restartCycle() {
        // The phase is set first, as the value published next is read from it.
        oscillator.phase = takeStartPhase(oscillator.getShape());
        setWaveValue(oscillator.valueAt(oscillator.phase));
        oneShot.begin(isOn(getVoiceParameter(kOneShot)) && isOn(getVoiceParameter(kNoteOnRetrigger)));
    }

    void leaveOneShot() {
        // Decided before `active` is cleared, as `hasEnded` asks the same object. If no case
        // applies, the phase stays where it is.
        const bool startsOver = options.oneShotExit == kAlways ||
                                (options.oneShotExit == kUnlessRetriggerIsOn && !isOn(getVoiceParameter(kRetrigger))) ||
                                (options.oneShotExit == kOnceEnded && oneShot.hasEnded());
        oneShot.active = false;
        if (startsOver)
            retrigger();
    }

    const Options& options = getModule().options;
    ExtendedLfo oscillator;
    Fendrel::Relaxed<float> fadeGain = 0.0f;
    float fadeIncrement = 1.0f;
};

/// Plays the waveform into a row, which a view may then read in any order.
class MvnLFOExt::Curve final : public ShapedCurve {
public:
    Curve(const MvnLFOExt& source, int count)
        : ShapedCurve(source, count), options(source.options), values(static_cast<std::size_t>(count)) {}

    // Sets up the oscillator so that the row spans the whole picture: 16 random cycles over 200
    // points make 0.08 cycles a step, while other shapes show one cycle.
    void notifyChanged() override {
        const LfoShape shape = getSelectedShape();
        const bool isRandom = shape == LfoShape::RandomSteps || shape == LfoShape::RandomGlide;
        const float cycles = isRandom ? static_cast<float>(options.randomCycles) : 1.0f;
        oscillator.setShape(shape);
        oscillator.setWarp(warpOf(Fendrel::Dsp::clampUnit(lfo.getParameter(kShapeControl))));
        oscillator.setCyclesPerStep(cycles / static_cast<float>(numPoints));

        // Playing changes the phase and the random values, so this pass uses a copy and leaves
        // `oscillator` merely configured.
        ExtendedLfo preview = oscillator;
        play(preview);
    }

    // Fills the row again before a view reads it.
    void beginRead() override { play(oscillator); }

private:
    float waveValueAt(int point) const override { return values[static_cast<std::size_t>(point)]; }

    /// Every pass starts at the phase of a new oscillator and draws the same random numbers, so the picture stands
    /// still. A phase carried from pass to pass would creep by the rounding of its steps.
    void play(ExtendedLfo& player) {
        Fendrel::Dsp::Random random;
        const auto draw = [&random] { return random.unipolar(); };
        player.phase = ExtendedLfo{}.phase;
        // Otherwise random values from the pass before would show at the start of the row.
        player.renewRandomValues(draw);
        for (float& value : values)
            value = player.next(draw);
    }

    const Options& options;
    ExtendedLfo oscillator;
    std::vector<float> values;
};

MvnLFOExt::MvnLFOExt(const ModuleContext& context) : ShapedLfo(context), options(addSettings<Options>()) {
    // Listed in the order of the indices, which continue after those of `ShapedLfo`.
    addParameters<kNumShapedParameters, kParameterCount>({
        {.name = "Shape Control", .defaultValue = 0.5f, .bipolar = true},
        {.name = "OneShot", .text = onOffText, .steps = 2},
        {.name = "FadeIn",
         .text = [this](float value) { return Fendrel::formatDuration(options.fadeSecondsAt(value)); }},
        {.name = "TrueLegato Retrig", .text = legatoRetriggerText, .steps = 3},
        {.name = "NoteOn Retrig", .text = onOffText, .steps = 2},
    });
    // Of the parameters added here, the preview reads only this one.
    addCurveParameters({kShapeControl});
}

void MvnLFOExt::noteOn(std::uint8_t, std::uint8_t, std::uint8_t) {
    // In a module with a voice per note, a key does nothing here.
    if (!isPerVoice() && isOn(getParameter(kNoteOnRetrigger)))
        forEachActiveVoice<Voice>([](Voice& voice) { voice.retrigger(); });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnLFOExt::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The number of periods is ignored, since the shape decides how many cycles are shown.
std::unique_ptr<Fendrel::SampleProvider> MvnLFOExt::createCurve(int numPoints, int) const {
    return std::make_unique<Curve>(*this, numPoints);
}

const LfoShapeList& MvnLFOExt::getShapes() const {
    return options.shapes;
}

} // namespace Mvn
