/*
 * Decides when an envelope starts and releases, and converts its times between parameter values,
 * milliseconds and text. A per-voice envelope is triggered once its initial modulation is applied;
 * a single voice has its gate moved by Retrigger or by the notes that processMidiMessage lets
 * through. The voice class keeps Retrigger to itself, passes other parameters to applyParameter,
 * and publishes level and stage through setOutputs for getOutputValue to read.
 */
#include "engine/modulators/envelopes/EnvelopeModulator.h"

#include "engine/base/plugin/ValueTexts.h"
#include "engine/modulators/common/LegatoRetrigger.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"

#include <cmath>

namespace Mvn {
namespace {

namespace Midi = Fendrel::Midi;

/// The values of "globalTriggeringMode": which keys start an envelope that has one voice.
enum GlobalTriggering { kNoKey, kFirstKey, kFurtherKeys, kEveryKey };

constexpr float kLongestMs = 1e9f;
// The longest time is a million seconds, so 2000 ticks a second would need 2e9 steps. The limit of
// 2^30 keeps such a count well inside an int.
constexpr int kMostSteps = 1 << 30;
constexpr float kLastStage = 5.0f;
constexpr float kShownInstantSeconds = 0.0002f;
constexpr const char* kOutputNames[] = {"Env", "Stage", "Inverted"};

} // namespace

void EnvelopeTimeRange::describe(SettingsTable& table, const std::string& stage) {
    table.add("min" + stage + "Time", minMs, 0.0f, kLongestMs);
    table.add("max" + stage + "Time", maxMs, 0.0f, kLongestMs);
}

// Undoes msAt: in a range of 0 to 5000 ms, 625 ms is a share of 0.125 and gives 0.5. An empty
// range gives 0, as does a share below 0, but a share above 1 is not limited here.
float EnvelopeTimeRange::valueAtMs(float timeMs) const {
    const float share = maxMs != minMs ? (timeMs - minMs) / (maxMs - minMs) : 0.0f;
    return share > 0.0f ? std::cbrt(share) : 0.0f;
}

void EnvelopeModulator::CommonOptions::describe(SettingsTable& table) {
    table.add("forceZeroDisplay", forceZeroDisplay);
    // The delay has no setting for its minimum, which stays at 0.
    table.add("maxDelayTime", delay.maxMs, 0.0f, kLongestMs);
    attack.describe(table, "Attack");
    release.describe(table, "Release");
    table.add("realtimeTimeChanges", realtimeTimeChanges);
    table.add("globalTriggeringMode", globalTriggeringMode);
}

EnvelopeModulator::EnvelopeModulator(const ModuleContext& context, int retriggerIndex, int legatoIndex)
    : CurveModulator(context), common(addSettings<CommonOptions>()), retriggerParameter(retriggerIndex),
      legatoParameter(legatoIndex) {}

ParameterInfo EnvelopeModulator::timeParameter(std::string name, float defaultValue,
                                               const EnvelopeTimeRange& range) const {
    // The functions hold references to the range and this module, so they read the current
    // settings at each call, and both must outlive the parameter.
    const auto text = [this, &range](float value) {
        return Fendrel::formatDuration(value == 0.0f && common.forceZeroDisplay ? 0.0f : range.shownSecondsAt(value));
    };
    const auto plainRange = [&range] { return ParameterRange{range.minMs, range.maxMs}; };
    return {.name = std::move(name),
            .defaultValue = defaultValue,
            .text = text,
            .range = plainRange,
            .normalize = [&range](float timeMs) { return range.valueAtMs(timeMs); }};
}

float EnvelopeModulator::shownSeconds(int index, const EnvelopeTimeRange& range) const {
    const float value = getLimitedParameter(index);
    // The delay is recognised by its address, so a copy of its range would be treated like the
    // other stages and get the short instant instead of its minimum.
    return value == 0.0f && &range != &common.delay ? kShownInstantSeconds : range.shownSecondsAt(value);
}

std::string EnvelopeModulator::getDefaultOutputName(int output) const {
    return output >= 0 && output < kNumEnvelopeOutputs ? kOutputNames[output] : "";
}

void EnvelopeModulator::processMidiMessage(const std::uint8_t* midiData) {
    if (isPerVoice()) {
        CurveModulator::processMidiMessage(midiData);
        return;
    }
    const int type = midiData[0] & Midi::kStatusMask;
    const bool endsAllNotes =
        type == Midi::kControlChange && (midiData[1] == Midi::kAllNotesOff || midiData[1] == Midi::kAllSoundOff);
    if (common.globalTriggeringMode == kNoKey || (type != Midi::kNoteOn && type != Midi::kNoteOff && !endsAllNotes))
        return;

    // A note-on with velocity 0 counts as a key going up.
    const bool keyDown = type == Midi::kNoteOn && (midiData[2] & Midi::kDataMask) != 0;
    // The messages that end all notes arrive here with keyDown false, so they too depend on
    // releasesOnNoteOff.
    if (keyDown ? !startsOnThisNoteOn() : !releasesOnNoteOff())
        return;
    forEachActiveVoice<EnvelopeVoice>([keyDown](EnvelopeVoice& voice) {
        // A voice may ignore an open gate that is opened again, as MvnADSR does. Closing it first
        // makes the new key restart the envelope.
        voice.setGate(false);
        if (keyDown)
            voice.setGate(true);
    });
}

bool EnvelopeModulator::startsOnThisNoteOn() const {
    // The count already includes the new key.
    const LayerBase* layer = getOwnerLayer();
    const int numHeld = layer ? layer->getNumHeldNotes() : getOwnerInstrument().performance.heldNoteCount.get();
    const std::int64_t mode = common.globalTriggeringMode;
    // With two keys held, the newest starts the envelope under kFurtherKeys but not under
    // kFirstKey.
    return mode == kEveryKey || (mode == kFirstKey && numHeld == 1) || (mode == kFurtherKeys && numHeld > 1);
}

void EnvelopeModulator::EnvelopeVoice::start() {
    // While the flag is set, handleParameterChange drops Retrigger. The gate is then set once,
    // after the base call, when the derived class has its times and levels.
    takingAllParameters = true;
    ModulatorVoice::start();
    takingAllParameters = false;
    setGate(isOn(getVoiceParameter(getModule().retriggerParameter)));
}

void EnvelopeModulator::EnvelopeVoice::setSampleRate(float sampleRate) {
    // A handover caused by a new sample rate must not move the gate of a running envelope.
    takingAllParameters = true;
    ModulatorVoice::setSampleRate(sampleRate);
    takingAllParameters = false;
}

void EnvelopeModulator::EnvelopeVoice::applyInitialModulation() {
    ModulatorVoice::applyInitialModulation();
    // A single voice is not triggered here, since its gate waits for Retrigger or a key.
    if (getModule().isPerVoice())
        trigger();
}

void EnvelopeModulator::EnvelopeVoice::handleParameterChange(int index, float value) {
    if (index != getModule().retriggerParameter)
        applyParameter(index, value);
    else if (!takingAllParameters)
        setGate(isOn(value));
}

/// The key that opened a single-voice envelope will send no note-off now.
void EnvelopeModulator::EnvelopeVoice::onAllNotesOff() {
    ModulatorVoice::onAllNotesOff();
    const EnvelopeModulator& envelope = getModule();
    if (!envelope.isPerVoice() && envelope.common.globalTriggeringMode != kNoKey && envelope.releasesOnNoteOff())
        setGate(false);
}

void EnvelopeModulator::EnvelopeVoice::setNote(std::uint8_t note, std::uint8_t velocity, bool restored) {
    ModulatorVoice::setNote(note, velocity, restored);
    // Passing restored on lets "Note On" ignore the return to a key that was still held.
    if (retriggersOnLegato(getVoiceParameter(getModule().legatoParameter), restored))
        trigger();
}

float EnvelopeModulator::EnvelopeVoice::getOutputValue(int index) const {
    switch (index) {
    case kEnvelopeOutput:
        return output;
    case kStageOutput:
        return stageOutput;
    case kInvertedOutput:
        return 1.0f - output;
    default:
        return 0.0f;
    }
}

void EnvelopeModulator::EnvelopeVoice::setOutputs(float level, int stage) {
    output = level;
    // Spreads the stage numbers 0 to 5 over 0..1, so stage 4 reads 0.8.
    stageOutput = static_cast<float>(stage) / kLastStage;
}

float EnvelopeModulator::EnvelopeVoice::getTicksPerSecond() const {
    return getSampleRate() * getModule().getControlRateInverse();
}

int EnvelopeModulator::EnvelopeVoice::wholeSteps(float steps) {
    return Fendrel::Dsp::truncateTo(steps, 0, kMostSteps);
}

} // namespace Mvn
