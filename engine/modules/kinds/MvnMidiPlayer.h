#pragma once

// The base of every module that makes or changes MIDI. Its one voice judges the events that pass it, and schedules
// events of its own in the module's queue. Both happen on the audio thread.

#include "engine/base/midi/MidiEventsScheduler.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class MvnMidiPlayer : public MvnPlugin, public Fendrel::MidiEventsScheduler {
public:
    static constexpr ModuleKind kKind = ModuleKind::MidiPlayer;

    enum : int { kUnused1 = kNumBaseParameters, kUnused2, kFirstPlayerParameter };

    explicit MvnMidiPlayer(const ModuleContext& context);

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 0; }

    /// Does nothing: a player runs in `processBlockAdding`.
    bool processBlock(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }

    /// Offers an event, which the player may change. False drops it. A player without a voice lets everything pass.
    virtual bool filterEvent(VstMidiEvent& event);

protected:
    /// What was scheduled before a bypass is not played after it. The voices are not told.
    void bypassChanged() override;
};

/// The voice of every MIDI player.
class MidiPlayerVoice : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    /// May change the event. False drops it.
    virtual bool filterEvent(VstMidiEvent& event) = 0;

    /// Runs once in a block, before the scheduled events are taken.
    bool process(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }
};

} // namespace Mvn
