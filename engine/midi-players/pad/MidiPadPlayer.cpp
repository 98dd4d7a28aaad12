/*
 * Turns one pad note into modulation values and plays a note when the trigger parameter changes.
 * Incoming events pass through the Voice, which learns notes, sets hold, toggle and aftertouch,
 * and changes the pad's note to the output note. A written trigger takes another way:
 * filterParameterValue() stores its velocity in pendingVelocity, and applyDirtyParameters() later
 * has the voices play it, while a modulated trigger plays from handleParameterChange(). Both end
 * in trigger(), which remembers the sounding target, so that the release goes where the note went.
 */
#include "engine/midi-players/pad/MidiPadPlayer.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/midi-players/NoteParameters.h"
#include "engine/midi-players/ResendAwareVoice.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/script/Class.h"

namespace Mvn {
namespace {

namespace Midi = Fendrel::Midi;
using Fendrel::Dsp::choiceIndex;
using Fendrel::Dsp::clampUnit;

constexpr int kNumModes = 3;

std::string padSwitchText(float value) {
    return switchText(isOn(value));
}

} // namespace

class MidiPadPlayer::Voice final : public VoiceOf<MidiPadPlayer, ResendAwareVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override {
        pad.endTriggeredNote();
        VoiceOf::start();
        pad.setParameter(kLearn, 0.0f);
    }

    /// A load may take "Trigger" back to 0 without playing it.
    void resetVoice() override { pad.endTriggeredNote(); }

    /// Only modulation gets through here. Writes come by way of `pendingVelocity`.
    void handleParameterChange(int index, float value) override {
        // A write comes back here through resend(), and without the second test it would play
        // twice.
        if (index == kTrigger && !isResending())
            play(toMidiByte(value));
    }

    void play(std::uint8_t velocity) {
        const auto mode = static_cast<Mode>(choiceIndex(getVoiceParameter(kMode), kNumModes));
        pad.trigger({outputNote(), mode}, velocity);
    }

    bool filterEvent(VstMidiEvent& event) override {
        // A learned note passes on unchanged and does not count as a press.
        if (Midi::startsNote(event))
            return learnFrom(Midi::noteOf(event)) || press(event);
        if (Midi::noteOf(event) != padNote())
            return true;

        if (Midi::endsNote(event))
            pad.setQmodValue(kHold, 0.0f);
        else if (Midi::statusOf(event) == Midi::kPolyPressure)
            pad.setQmodValue(kAftertouch, fromMidiByte(Midi::velocityOf(event)));
        else
            return true;
        // Release and pressure must carry the same number as the changed note-on, or they would
        // miss the sounding note.
        event.midiData[1] = outputNote();
        return true;
    }

private:
    std::uint8_t padNote() const { return toMidiByte(getVoiceParameter(kNote)); }

    std::uint8_t outputNote() const {
        return isOn(getVoiceParameter(kRemapEnabled)) ? toMidiByte(getVoiceParameter(kOutputNote)) : padNote();
    }

    /// False when nothing is being learned.
    bool learnFrom(int note) {
        // Learn stays on after a note, while Remap Learn switches itself off. When both are on,
        // Learn takes the note.
        if (getVoiceParameter(kLearn) != 0.0f) {
            pad.setParameter(kNote, fromMidiByte(note));
            if (pad.getShell())
                pad.getPluginEvents().runOnUiThread<&MidiPadPlayer::announceLearned>(pad, pad.getLifetime());
            return true;
        }
        if (getVoiceParameter(kRemapLearn) != 0.0f) {
            pad.setParameter(kOutputNote, fromMidiByte(note));
            pad.setParameter(kRemapLearn, 0.0f);
            return true;
        }
        return false;
    }

    bool press(VstMidiEvent& event) {
        if (Midi::noteOf(event) != padNote())
            return !isOn(getVoiceParameter(kFilterEnabled));
        pad.setQmodValue(kHold, 1.0f);
        pad.setQmodValue(kToggle, 1.0f - pad.getQmodValue(kToggle));
        event.midiData[1] = outputNote();
        return true;
    }

    MidiPadPlayer& pad = getModule();
};

MidiPadPlayer::MidiPadPlayer(const ModuleContext& context)
    : MvnMidiPlayer(context), MvnQmodSource({"Hold", "Toggle", "Aftertouch"}) {
    addParameters<kNote, kParameterCount>({
        {.name = "Note", .defaultValue = 0.5f, .text = noteNameText(*this)},
        {.name = "Trigger", .text = midiByteText},
        {.name = "Filter Enabled", .text = padSwitchText},
        {.name = "Learn", .text = padSwitchText},
        {.name = "Mode", .text = choiceText({"Top+Automate", "Top", "Downstream"})},
        {.name = "Remap Enabled", .text = padSwitchText},
        {.name = "Output Note", .defaultValue = 0.5f, .text = noteNameText(*this)},
        {.name = "Remap Learn", .text = padSwitchText},
    });
}

// The script's trigger writes the parameter instead of calling trigger(), so it goes through
// pendingVelocity like any other write.
void MidiPadPlayer::bindScriptApi(mvnbind::Context& context) {
    mvnbind::Class<MidiPadPlayer>(context)
        .base<MvnMidiPlayer>()
        .property(
            "triggerNote", [](MidiPadPlayer& pad) -> int { return toMidiByte(pad.getParameter(kNote)); },
            [](MidiPadPlayer& pad, char note) { pad.setParameter(kNote, fromMidiByte(note)); })
        .method("trigger", [](MidiPadPlayer& pad,
                              char velocity) { pad.setParameter(kTrigger, clampUnit(fromMidiByte(velocity))); })
        .method("getQmodValue", [](MidiPadPlayer& pad, int output) { return pad.getQmodValue(output); })
        .method("setQmodValue", [](MidiPadPlayer& pad, int output, float value) { pad.setQmodValue(output, value); });
}

void MidiPadPlayer::start() {
    MvnMidiPlayer::start();
    // A pad with another note leaves the answer alone. If several pads share the note, the last
    // one asked decides.
    subscribe(getPluginEvents().findPadByNote, [this](char note, std::string& answer) {
        if (static_cast<std::uint8_t>(note) == toMidiByte(getParameter(kNote)))
            answer = getUid();
    });
}

void MidiPadPlayer::stop() {
    MvnMidiPlayer::stop();
    // endTriggeredNote() touches the target that the voices also change, hence the edit lock.
    // Without the release a triggered note could sound on after the stop.
    const auto edit = lockForEdit();
    endTriggeredNote();
}

bool MidiPadPlayer::setProgramState(const mvnjson::value& state, bool fromFullState) {
    const RestoreScope restoring(*this);
    if (!MvnMidiPlayer::setProgramState(state, fromFullState))
        return false;
    // Otherwise the first note after a load could replace the note just loaded.
    setParameter(kLearn, 0.0f);
    setParameter(kRemapLearn, 0.0f);
    return true;
}

// Notes are brought to whole MIDI values and the mode to 0, 0.5 or 1. A trigger keeps its value
// but leaves its velocity in pendingVelocity: a second write before applyDirtyParameters()
// replaces the first, and a write during a restore stores kNoTrigger, so that loading a state
// plays nothing.
void MidiPadPlayer::filterParameterValue(int index, float& value) {
    if (index == kNote || index == kOutputNote)
        value = fromMidiByte(toMidiByte(value));
    else if (index == kMode)
        value = static_cast<float>(choiceIndex(value, kNumModes)) / (kNumModes - 1);
    else if (index == kTrigger)
        pendingVelocity = isRestoringState() || getOwnerInstrument().stateBeingSet ? kNoTrigger : toMidiByte(value);
    else
        MvnMidiPlayer::filterParameterValue(index, value);
}

void MidiPadPlayer::onParameterChanged(int index, float value) {
    if (index == kTrigger)
        forEachActiveVoice<Voice>([](Voice& voice) { voice.resend(kTrigger); });
    else
        MvnMidiPlayer::onParameterChanged(index, value);
}

/// The trigger comes last, so that it meets a note and a mode that were written with it.
void MidiPadPlayer::applyDirtyParameters() {
    // Taken before the base class applies the rest, so a trigger written meanwhile waits for the
    // next call.
    const int velocity = pendingVelocity.exchange(kNoTrigger);
    MvnMidiPlayer::applyDirtyParameters();
    if (velocity == kNoTrigger)
        return;
    forEachActiveVoice<Voice>([=](Voice& voice) {
        // A modulated trigger is played by handleParameterChange() instead.
        if (!voice.isModulated(kTrigger))
            voice.play(static_cast<std::uint8_t>(velocity));
    });
}

// If note 60 sounds and the output note is now 64, velocity 90 releases 60 and starts 64, while
// velocity 0 releases 60 and sends nothing to 64. With the same target, or none sounding, the
// velocity goes straight out, 0 included.
void MidiPadPlayer::trigger(Target target, std::uint8_t velocity) {
    const bool hasMoved = triggered && *triggered != target;
    if (hasMoved)
        endTriggeredNote();
    if (velocity > 0 || !hasMoved)
        send(target, velocity);
    triggered = velocity > 0 ? std::optional(target) : std::nullopt;
}

void MidiPadPlayer::endTriggeredNote() {
    // The target is cleared as it is read, so a second call sends nothing.
    if (const std::optional<Target> target = std::exchange(triggered, std::nullopt))
        send(*target, 0);
}

void MidiPadPlayer::send(Target target, std::uint8_t velocity) {
    if (target.mode == Mode::Downstream) {
        // A note-on with velocity 0 is a release in MIDI. If that event is not accepted,
        // releaseOwnNotes() takes its place, while a refused note with a velocity is simply
        // dropped.
        if (!addEvent(Midi::kNoteOn, target.note, velocity, 0, 0) && velocity == 0)
            releaseOwnNotes();
    } else if (Fendrel::IPluginShell* shell = getShell()) {
        // Not through the hub, whose events belong to the GUI thread: a host need not run that while it renders.
        shell->sendMidi(Midi::kNoteOn, PluginEvents::kDefaultMidiChannel, target.note, velocity,
                        target.mode == Mode::TopAndHost);
    }
}

void MidiPadPlayer::announceLearned() {
    const std::string uid = getUid(); // A listener may rename or delete the module.
    getPluginEvents().padLearned.fire(uid);
}

std::unique_ptr<Fendrel::IVoiceManager> MidiPadPlayer::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
