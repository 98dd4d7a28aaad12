#pragma once

// The base of every module that makes or changes MIDI. Its one voice judges the events that pass it, and schedules
// events of its own in the module's queue. Both happen on the audio thread. The base sees to it that no note
// is left hanging, whatever changes between a note-on and its note-off.

#include "engine/base/midi/MidiEventsScheduler.h"
#include "engine/base/midi/NoteTracking.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class MvnMidiPlayer : public MvnPlugin, public Fendrel::MidiEventsScheduler {
public:
    static constexpr ModuleKind kKind = ModuleKind::MidiPlayer;
    /// The script class from which a type of this kind derives its own, unless a class between has a script class.
    using ScriptedClass = MvnMidiPlayer;

    enum : int { kUnused1 = kNumBaseParameters, kUnused2, kFirstPlayerParameter };

    explicit MvnMidiPlayer(const ModuleContext& context);

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 0; }

    /// Does nothing: a player runs in `processBlockAdding`.
    bool processBlock(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }

    /// Offers an event, which the player may change. False drops it. A player that is bypassed or has no voice lets
    /// everything pass. The note-off of a note that passed always passes too, and as the same note.
    virtual bool filterEvent(VstMidiEvent& event);

    /// The frame of the next event to play, if there is one. A bypassed player only ends its notes.
    std::optional<int> getNextEventFrame();
    /// There has to be one.
    VstMidiEvent takeNextEvent();
    /// Drops the scheduled events, and ends the player's own notes before it plays anything else.
    void releaseOwnNotes();
    /// For a player that leaves its stack: the same, and also for the notes that it has renamed.
    void releaseDependentNotes();

protected:
    /// What was scheduled before a bypass is not played after it. The voices are not told.
    void bypassChanged() override;

private:
    Fendrel::SoundingNotes ownNotes;
    bool releasingOwnNotes = false;
    Fendrel::NoteRoutes passedKeys;
};

/// The voice of every MIDI player.
class MidiPlayerVoice : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    /// May change the event. False drops it.
    virtual bool filterEvent(VstMidiEvent& event) = 0;
    /// True while the voice is set to let notes start and to hold back their ends.
    virtual bool withholdsNoteOffs() const { return false; }

    /// Runs once in a block, before the scheduled events are taken.
    bool process(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }
};

} // namespace Mvn
