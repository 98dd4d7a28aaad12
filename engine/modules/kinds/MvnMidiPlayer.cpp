/*
 * Passes MIDI through the first pool voice and keeps two records of sounding notes: `passedKeys`
 * for incoming notes that were let through, and `ownNotes` for what the player has played itself.
 * While `releasingOwnNotes` is set, note-offs from `ownNotes` take the place of the queue until
 * none is left.
 */
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

namespace Midi = Fendrel::Midi;

MvnMidiPlayer::MvnMidiPlayer(const ModuleContext& context) : MvnPlugin(context) {
    addParameters<kNumBaseParameters, kFirstPlayerParameter>({{.name = "unused"}, {.name = "unused"}});
    MvnPlugin::applyProcessingLevel(kGlobalLevel);
}

bool MvnMidiPlayer::filterEvent(VstMidiEvent& event) {
    deliverBypassChange();
    const auto voices = readVoiceManager();
    auto* const voice = voices && !isBypassed() ? static_cast<MidiPlayerVoice*>(voices->getPoolVoice(0)) : nullptr;
    // The voice may rewrite `event`, but the route has to be filed under the key that came in.
    const VstMidiEvent offered = event;
    const bool passes = !voice || voice->filterEvent(event);

    if (Midi::startsNote(offered)) {
        // If key 60 passed as note 64, its note-off leaves as 64 too, even when the voice has just
        // dropped it. A voice that withholds note-offs gets no route, so its own verdict stands.
        if (passes && !(voice && voice->withholdsNoteOffs()))
            passedKeys.remember(offered, Midi::noteOf(event));
    } else if (const auto note = Midi::endsNote(offered) ? passedKeys.take(offered) : std::nullopt) {
        event.midiData[1] = *note;
        return true;
    }
    return passes;
}

std::optional<int> MvnMidiPlayer::getNextEventFrame() {
    deliverBypassChange();
    if (releasingOwnNotes)
        return 0;
    const VstMidiEvent* const next = isBypassed() ? nullptr : front();
    return next ? std::optional<int>(next->deltaFrames) : std::nullopt;
}

VstMidiEvent MvnMidiPlayer::takeNextEvent() {
    if (releasingOwnNotes) {
        const VstMidiEvent noteOff = ownNotes.takeNoteOff();
        releasingOwnNotes = !ownNotes.isEmpty();
        return noteOff;
    }
    const VstMidiEvent event = *front();
    popFront();
    ownNotes.count(event);
    return event;
}

void MvnMidiPlayer::releaseOwnNotes() {
    clearEvents();
    releasingOwnNotes = !ownNotes.isEmpty();
}

void MvnMidiPlayer::releaseDependentNotes() {
    // Has to come first: `releaseOwnNotes` looks at once whether `ownNotes` holds anything to end.
    passedKeys.moveRenamedTo(ownNotes);
    releaseOwnNotes();
}

void MvnMidiPlayer::bypassChanged() {
    releaseOwnNotes();
}

} // namespace Mvn
