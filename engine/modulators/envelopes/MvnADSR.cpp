/*
 * Runs a six-stage envelope on a generator whose stages have a time, a level and a curve.
 * Parameters reach it through applyParameter and reshape, gates and notes through trigger and
 * release, and sourceHook advances it and publishes the result. The flag followsChanges separates
 * the handover at the start of a voice from later changes, which the settings may hold back. The
 * display curve is computed from the module's parameters and takes nothing from a voice.
 */
#include "engine/modulators/envelopes/MvnADSR.h"

#include "dsp/generators/MSEG.h"
#include "dsp/maths/VariableShaper.h"
#include "engine/base/display/EnvelopeSampleProvider.h"
#include "engine/modulators/common/LegatoRetrigger.h"

namespace Mvn {
namespace {

using Fendrel::Dsp::variableShaper;

// The numbers index the generator's stages and also become the Stage output, so their order is
// visible outside.
enum : int { kDelayStage, kAttackStage, kHoldStage, kDecayStage, kSustainStage, kReleaseStage, kNumStages };

using Generator = Fendrel::Dsp::MSEG<kNumStages, float, variableShaper>;

// Sets what no parameter changes: attack rises to 1, hold stays there, and sustain has a length of
// one step for envelopes that do not wait in it.
Generator idleGenerator() {
    Generator generator;
    generator.setLevel(kAttackStage, 1.0f);
    generator.setLevel(kHoldStage, 1.0f);
    generator.setTime(kSustainStage, 1);
    return generator;
}

} // namespace

struct MvnADSR::Options {
    EnvelopeTimeRange hold{0.0f, 15000.0f};
    EnvelopeTimeRange decay{1.0f, 25000.0f};
    bool legacyGlobalTriggeringMode = false;

    void describe(SettingsTable& table) {
        hold.describe(table, "Hold");
        decay.describe(table, "Decay");
        table.add("legacyGlobalTriggeringMode", legacyGlobalTriggeringMode);
    }
};

class MvnADSR::Voice final : public VoiceOf<MvnADSR, EnvelopeVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        generator = idleGenerator();
        // Has to come before the base start, which may open the gate. For a per-voice envelope
        // this is the one place where the sustain stage is chosen.
        chooseSustainStage();
        setOutputs(0.0f, kDelayStage);
        // Times, levels and curves must get through during the base start even when
        // realtimeTimeChanges is off, or the voice would run on the idle generator's values.
        followsChanges = true;
        EnvelopeVoice::start();
        followsChanges = getModule().common.realtimeTimeChanges;

        // The links of a new note read the output before the envelope is triggered.
        if (getModule().isPerVoice())
            output = generator.getLeadingLevel();
    }

    // followsChanges is a copy made in start, so the setting is read again here.
    void reservedVoiceHook20() override { followsChanges = getModule().common.realtimeTimeChanges; }

    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        EnvelopeVoice::noteOff(channel, note, velocity);
        // A one-shot ignores its note-off and runs to the end. A single voice is released through
        // setGate instead.
        if (getModule().isPerVoice() && !isOn(getVoiceParameter(kOneShot)))
            release();
    }

    void setGate(bool open) override {
        // Acts on a change of the gate alone, so opening an open gate leaves the envelope where it
        // is, while trigger starts it over.
        if (open && !generator.isGated())
            trigger();
        else if (!open && generator.isGated())
            release();
    }

    void sourceHook() override {
        // The stage is read after the step, so that it belongs to the same moment as the level.
        const float level = generator.process();
        setOutputs(level, generator.getStage());
    }

    bool isSilenced() const override { return generator.isFinished(); }

private:
    void trigger() override {
        generator.trigger();
        // Publishes the first level at once, without waiting for the next step.
        setOutputs(generator.getLeadingLevel(), generator.getStage());
    }

    void release() {
        generator.release();
        // The level stays as it was and just the stage changes, so the release sets out from the
        // present output.
        setOutputs(output, generator.getStage());
    }

    void applyParameter(int index, float value) override {
        // Stands before the test of followsChanges, so a loop can be switched even when times and
        // levels are frozen.
        if (index == kLooped) {
            generator.setLooped(isOn(value));
            if (!getModule().isPerVoice())
                chooseSustainStage();
        } else if (followsChanges) {
            reshape(index, value);
        }
    }

    void reshape(int index, float value) {
        const MvnADSR& adsr = getModule();
        switch (index) {
        case kDelay:
            return setTime(kDelayStage, adsr.common.delay, value);
        case kAttack:
            return setTime(kAttackStage, adsr.common.attack, value);
        case kHold:
            return setTime(kHoldStage, adsr.options.hold, value);
        case kDecay:
            return setTime(kDecayStage, adsr.options.decay, value);
        case kRelease:
            return setTime(kReleaseStage, adsr.common.release, value);
        case kSustain:
            // The decay has to end on the level that sustain holds, or the output would jump
            // between the two stages.
            generator.setLevel(kDecayStage, value);
            return generator.setLevel(kSustainStage, value);
        case kRisingCurve:
            return generator.setCurve(kAttackStage, value);
        case kFallingCurve:
            // Decay and release share one curve parameter, and shapeStage draws them alike.
            generator.setCurve(kDecayStage, value);
            return generator.setCurve(kReleaseStage, value);
        }
    }

    void setTime(int stage, const EnvelopeTimeRange& range, float value) {
        // The default decay range at value 0.5 gives 0.125 * 24999 + 1 = 3125.875 ms, which is
        // 3125 steps at 1000 ticks a second.
        generator.setTime(stage, wholeSteps(range.secondsAt(value) * getTicksPerSecond()));
    }

    void chooseSustainStage() {
        // Asks the module, not the voice, so modulation of a voice has no say here. Neither a
        // one-shot nor a loop may stop to wait for a release.
        const bool runsOn = isOn(getModule().getParameter(kOneShot)) || isOn(getModule().getParameter(kLooped));
        generator.setSustainStage(runsOn ? Generator::kNoStage : kSustainStage);
    }

    Generator generator = idleGenerator();
    /// Without this, times, levels and curves stay as they were when the voice started.
    bool followsChanges = true;
};

class MvnADSR::Curve final : public Fendrel::EnvelopeSampleProvider {
public:
    // Holds a reference, so the curve must not outlive the module.
    Curve(const MvnADSR& source, int numPoints) : EnvelopeSampleProvider(numPoints), adsr(source) {}

private:
    float shapeStage(Stage stage, float progress) const override {
        return variableShaper(progress,
                              adsr.getLimitedParameter(stage == Stage::Attack ? kRisingCurve : kFallingCurve));
    }

    StageTimes getStageTimes() const override {
        return {.delay = adsr.shownSeconds(kDelay, adsr.common.delay),
                .attack = adsr.shownSeconds(kAttack, adsr.common.attack),
                .hold = adsr.shownSeconds(kHold, adsr.options.hold),
                .decay = adsr.shownSeconds(kDecay, adsr.options.decay),
                .release = adsr.shownSeconds(kRelease, adsr.common.release)};
    }

    float getSustainLevel() const override { return adsr.getLimitedParameter(kSustain); }

    const MvnADSR& adsr;
};

MvnADSR::MvnADSR(const ModuleContext& context)
    : EnvelopeModulator(context, kRetrigger, kLegatoRetrigger), options(addSettings<Options>()) {
    // The entries stand in the order of the enum in the header, which is why Delay comes after
    // Retrigger. The time entries keep references into the settings, which the initialisers have
    // already set up.
    addParameters<kFirstModulatorParameter, kParameterCount>({
        timeParameter("Attack", 0.1f, common.attack),
        timeParameter("Hold", 0.5f, options.hold),
        timeParameter("Decay", 0.5f, options.decay),
        {.name = "Sustain", .defaultValue = 0.5f},
        timeParameter("Release", 0.25f, common.release),
        {.name = "Curve1", .defaultValue = 0.5f},
        {.name = "Curve2", .defaultValue = 0.5f},
        {.name = "Retrigger", .text = onOffText},
        timeParameter("Delay", 0.0f, common.delay),
        {.name = "OneShot", .text = onOffText},
        {.name = "Looped", .text = onOffText},
        {.name = "TrueLegato Retrigger", .text = legatoRetriggerText},
    });
    // Retrigger, OneShot, Looped and the legato choice are left out because the drawn curve does
    // not depend on them.
    addCurveParameters({kAttack, kHold, kDecay, kSustain, kRelease, kRisingCurve, kFallingCurve, kDelay});
}

std::unique_ptr<Fendrel::IVoiceManager> MvnADSR::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

std::unique_ptr<Fendrel::SampleProvider> MvnADSR::createCurve(int numPoints, int) const {
    return std::make_unique<Curve>(*this, numPoints);
}

bool MvnADSR::releasesOnNoteOff() const {
    // In the legacy mode a key that goes up leaves a single voice's gate open, and the next key
    // that starts the envelope closes it first.
    return !options.legacyGlobalTriggeringMode;
}

} // namespace Mvn
