/*
 * Runs an envelope with two decays, a choice of modes, a time scale and a length that can follow
 * the tempo. A voice turns its parameters into step counts and curve factors for the generator's
 * five segments; a change of Sync or tempo first works out a new stretch factor. sourceHook
 * advances the generator and watches for the end of the release. The module keeps its own table of
 * tempo divisions with an entry for off, and rebuilds it whenever a program state is set.
 */
#include "engine/modulators/envelopes/MvnExtendedEnvelope.h"

#include "effects-library/blocks/generators/EnvelopeGenerator.h"
#include "engine/base/display/EnvelopeSampleProvider.h"
#include "engine/base/music/TempoSyncDivisions.h"
#include "engine/modulators/common/LegatoRetrigger.h"
#include "engine/project/MvnProject.h"

#include <cmath>

namespace Mvn {
namespace {

using Generator = Nimb::T7M::T7EnvelopeGenerator;

constexpr float kMsPerSecond = 1000.0f;
// The order has to match the texts of the Mode parameter, since the same value picks from both
// lists.
constexpr Generator::Mode kModes[] = {Generator::Mode::sustaining, Generator::Mode::looping, Generator::Mode::oneShot};

/// From a quarter to four times.
float timescaleOf(float value) {
    // The default of 0.5 gives exactly 1, and 0.75 gives 2.
    return std::pow(4.0f, 2.0f * value - 1.0f);
}

std::string timescaleText(float value) {
    // The cast cuts off the fraction: a value of 0.6 is a factor of about 1.3195 and reads "131
    // %".
    return std::to_string(static_cast<int>(timescaleOf(value) * 100.0f)) + " %";
}

/// The factor by which a segment's slope shrinks at each step. A long segment bends as one of a hundred steps does:
/// its factor lies as much nearer to 1 as it is longer.
float curveCoefficient(float curve, int steps) {
    constexpr float kStrongestBend = 0.25f;
    constexpr int kReferenceSteps = 100;
    const float shortFactor = 1.0f - kStrongestBend * curve;
    // Also catches segments of 0 steps, which the division below could not take.
    if (steps <= kReferenceSteps)
        return shortFactor;
    // With a curve of 1 the factor is 0.75 up to 100 steps and 0.975 at 1000. A curve of 0 gives 1
    // at any length, so the slope does not shrink.
    return 1.0f - static_cast<float>(kReferenceSteps) / static_cast<float>(steps) * (1.0f - shortFactor);
}

/// What the display draws for that.
float shownCurve(float progress, float curve) {
    const float exponent = -8.0f * curve;
    // A curve of 0 is answered apart because the quotient would be 0 / 0. With a curve of 1, half
    // the progress already shows about 0.98 of the way.
    return curve == 0.0f ? progress : std::expm1(exponent * progress) / std::expm1(exponent);
}

} // namespace

struct MvnExtendedEnvelope::Options {
    EnvelopeTimeRange decay1{1.0f, 25000.0f};
    EnvelopeTimeRange decay2{1.0f, 25000.0f};

    void describe(SettingsTable& table) {
        decay1.describe(table, "Decay1");
        decay2.describe(table, "Decay2");
    }
};

class MvnExtendedEnvelope::Voice final : public VoiceOf<MvnExtendedEnvelope, EnvelopeVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        // Clears what the previous note left. The base start then hands over the parameters and
        // sets the gate, so the reset must come first.
        generator = {};
        finished = false;
        output = 0.0f;
        EnvelopeVoice::start();
    }

    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        EnvelopeVoice::noteOff(channel, note, velocity);
        // The mode is not tested here, unlike OneShot in MvnADSR: the note-off goes to the
        // generator, which has been given the mode.
        if (getModule().isPerVoice())
            setGate(false);
    }

    // Passes each call on without comparing it with the present gate, so trigger can simply open
    // the gate again.
    void setGate(bool open) override {
        if (open) {
            finished = false;
            generator.noteOn();
        } else {
            generator.noteOff();
        }
        // Shows the new stage at once with the old level, which moves at the next sourceHook.
        publish(output);
    }

    // The tempo passed in is not needed, as synchronise asks the module for the length of the
    // division.
    void setTempo(float) override { synchronise(); }

    void sourceHook() override {
        // Has to be read before next, which moves the stage and the count on. The release has run
        // out when the count was already below 0 before this step.
        const bool releaseRanOut = isReleasing() && generator.samplesLeft < 0;
        publish(generator.next());
        // Once set, the flag holds as long as the stage is still release, so the voice stays
        // silenced on later steps.
        finished = (finished || releaseRanOut) && isReleasing(); // Unless a loop has begun again.
    }

    bool isSilenced() const override { return finished || EnvelopeVoice::isSilenced(); }

private:
    void trigger() override { setGate(true); }
    void publish(float level) { setOutputs(level, static_cast<int>(generator.stage)); }
    bool isReleasing() const { return generator.stage == Generator::Stage::release; }

    void applyParameter(int index, float value) override {
        switch (index) {
        case kDecay1Level:
            generator.breakLevel = value;
            break;
        case kSustain:
            generator.sustainLevel = value;
            break;
        case kMode:
            generator.mode = Fendrel::Dsp::choiceEntry(kModes, value);
            break;
        case kTimescale:
            // Depends on the sample rate, and is renewed after a change of it because
            // setSampleRate hands over the parameters again. Until Timescale has arrived the field
            // is 0 and the segments have no steps.
            stepsPerSecond = getTicksPerSecond() * timescaleOf(value);
            updateSegments();
            break;
        case kSync:
            synchronise();
            break;
        default:
            // Relies on the time and curve parameters lying between these two indices. The two
            // levels in the same range have cases of their own above.
            if (index >= kDelay && index <= kReleaseCurve)
                updateSegments();
        }
    }

    /// Kept in milliseconds, which become seconds by a division: a product with 0.001 may land on the other side of
    /// a whole step.
    struct Milliseconds {
        float delay, attack, decay1, decay2, release;
    };

    Milliseconds getUnscaledMilliseconds() const {
        const MvnExtendedEnvelope& envelope = getModule();
        return {.delay = envelope.common.delay.msAt(getVoiceParameter(kDelay)),
                .attack = envelope.common.attack.msAt(getVoiceParameter(kAttack)),
                .decay1 = envelope.options.decay1.msAt(getVoiceParameter(kDecay1)),
                .decay2 = envelope.options.decay2.msAt(getVoiceParameter(kDecay2)),
                .release = envelope.common.release.msAt(getVoiceParameter(kRelease))};
    }

    /// Stretches the five segments so that together they last as long as the division.
    void synchronise() {
        const Milliseconds ms = getUnscaledMilliseconds();
        // The time scale is left out of this sum, so it still applies on top: a division of 0.5 s
        // with a scale of 2 lasts 1 s.
        const float total = (ms.delay + ms.attack + ms.decay1 + ms.decay2 + ms.release) / kMsPerSecond;
        const float wanted = getModule().tempoSyncedTime(getVoiceParameter(kSync));
        // Segments of 2 s in all and a division of 0.5 s give 0.25. A division of length 0 leaves
        // the times as they are set, and a sum of 0 must not be divided by.
        syncFactor = wanted != 0.0f && total != 0.0f ? wanted / total : 1.0f;
        updateSegments();
    }

    /// A segment that is running keeps the length and the curve with which it began.
    void updateSegments() {
        const Milliseconds ms = getUnscaledMilliseconds();
        const auto stepsIn = [this](float timeMs) {
            // A segment of 250 ms at 1500 steps a second with a factor of 0.5 comes to 187.5
            // steps, which is cut to 187.
            return wholeSteps(timeMs / kMsPerSecond * stepsPerSecond * syncFactor);
        };
        generator.delaySamples = stepsIn(ms.delay);
        generator.attackSamples = stepsIn(ms.attack);
        generator.decay1Samples = stepsIn(ms.decay1);
        generator.decay2Samples = stepsIn(ms.decay2);
        generator.releaseSamples = stepsIn(ms.release);

        // The factors depend on the step counts, so the lengths above must be set first.
        generator.attackCurve = curveCoefficient(getVoiceParameter(kAttackCurve), generator.attackSamples);
        generator.decay1Curve = curveCoefficient(getVoiceParameter(kDecay1Curve), generator.decay1Samples);
        generator.decay2Curve = curveCoefficient(getVoiceParameter(kDecay2Curve), generator.decay2Samples);
        generator.releaseCurve = curveCoefficient(getVoiceParameter(kReleaseCurve), generator.releaseSamples);
    }

    Generator generator;
    /// Control ticks per second, times the time scale.
    float stepsPerSecond = 0.0f;
    // At 1 the segments keep their own lengths.
    float syncFactor = 1.0f;
    bool finished = false;
};

/// The first decay takes the place of the hold stage.
class MvnExtendedEnvelope::Curve final : public Fendrel::EnvelopeSampleProvider {
public:
    Curve(const MvnExtendedEnvelope& source, int numPoints) : EnvelopeSampleProvider(numPoints), envelope(source) {}

private:
    float shapeStage(Stage stage, float progress) const override {
        // Uses the module's own parameter, so the drawing does not show a voice's modulation.
        const auto bentBy = [&](int index) { return shownCurve(progress, envelope.getLimitedParameter(index)); };
        switch (stage) {
        case Stage::Attack:
            return bentBy(kAttackCurve);
        case Stage::Hold:
            return bentBy(kDecay1Curve);
        case Stage::Decay:
            return bentBy(kDecay2Curve);
        case Stage::Release:
            return bentBy(kReleaseCurve);
        // Stages without a curve parameter are drawn straight.
        default:
            return progress;
        }
    }

    // Time scale and Sync do not enter here, so the display shows the times as they are set.
    StageTimes getStageTimes() const override {
        return {.delay = envelope.shownSeconds(kDelay, envelope.common.delay),
                .attack = envelope.shownSeconds(kAttack, envelope.common.attack),
                .hold = envelope.shownSeconds(kDecay1, envelope.options.decay1),
                .decay = envelope.shownSeconds(kDecay2, envelope.options.decay2),
                .release = envelope.shownSeconds(kRelease, envelope.common.release)};
    }

    float getSustainLevel() const override { return envelope.getLimitedParameter(kSustain); }
    float getPeakLevel() const override { return envelope.getLimitedParameter(kDecay1Level); }

    const MvnExtendedEnvelope& envelope;
};

MvnExtendedEnvelope::MvnExtendedEnvelope(const ModuleContext& context)
    : EnvelopeModulator(context, kRetrigger, kLegatoRetrigger), options(addSettings<Options>()) {
    addParameters<kFirstModulatorParameter, kParameterCount>({
        timeParameter("Delay", 0.1f, common.delay),
        timeParameter("Attack", 0.5f, common.attack),
        timeParameter("Decay1", 0.5f, options.decay1),
        timeParameter("Decay2", 0.5f, options.decay2),
        {.name = "Decay1 Level", .defaultValue = 0.75f},
        {.name = "Sustain", .defaultValue = 0.5f},
        timeParameter("Release", 0.1f, common.release),
        {.name = "Attack Curve", .defaultValue = 0.5f},
        {.name = "Decay1 curve", .defaultValue = 0.5f},
        {.name = "Decay2 curve", .defaultValue = 0.5f},
        {.name = "Release curve", .defaultValue = 0.5f},
        {.name = "Timescale", .defaultValue = 0.5f, .text = timescaleText},
        {.name = "Retrigger", .text = onOffText},
        {.name = "Mode", .text = choiceText({"ADSR", "Loop", "One-Shot"})},
        {.name = "Sync", .text = [this](float value) { return syncText(value); }},
        {.name = "TrueLegato Retrigger", .text = legatoRetriggerText},
    });
    // Lists what the drawn curve reads. Timescale, Mode and Sync are absent because a change of
    // them leaves the picture the same.
    addCurveParameters({kDelay, kAttack, kDecay1, kDecay2, kDecay1Level, kSustain, kRelease, kAttackCurve, kDecay1Curve,
                        kDecay2Curve, kReleaseCurve});
    // Gives Sync its off entry from the beginning, before a program state is set.
    offerOffDivision();
}

bool MvnExtendedEnvelope::setProgramState(const mvnjson::value& state, bool fromFullState) {
    // Stays in force until the return, so it covers both the base call and the rebuilding of the
    // table.
    const RestoreScope restoring(*this);
    const bool accepted = EnvelopeModulator::setProgramState(state, fromFullState);
    // Runs even if the state was refused, so that the off entry is there in either case.
    offerOffDivision();
    return accepted;
}

void MvnExtendedEnvelope::offerOffDivision() {
    // This is a copy, so the added entry does not reach the project's default table.
    TempoSyncDivisionsManager completed = getProject().getTempoDivisions().getDefaultTable();
    completed.addDivision(TempoSyncDivision::kOffRatio);
    *makeOwnTempoDivisions(true) = std::move(completed);
}

std::string MvnExtendedEnvelope::syncText(float value) const {
    // Where the project flips delays, the value is mirrored before it is looked up: 0.25 shows the
    // text of 0.75.
    return tempoSyncedText(getProject().getTempoDivisions().flipsDelays() ? 1.0f - value : value);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnExtendedEnvelope::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The number of periods is ignored, since the envelope is drawn once from delay to release.
std::unique_ptr<Fendrel::SampleProvider> MvnExtendedEnvelope::createCurve(int numPoints, int) const {
    return std::make_unique<Curve>(*this, numPoints);
}

} // namespace Mvn
