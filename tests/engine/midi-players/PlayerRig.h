// A rig for MIDI players, which reads what comes out of them as short texts.
#pragma once

#include "engine/midi-players/MidiPlayers.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"

namespace Testing {

constexpr float midiValue(int byte) {
    return static_cast<float>(byte) / 127.0f;
}

inline bool startsNote(const TimedMidi& message) {
    return (message.status & 0xF0) == 0x90 && message.second > 0;
}

inline bool endsNote(const TimedMidi& message) {
    return (message.status & 0xE0) == 0x80 && !startsNote(message);
}

/// For an `InstrumentRig`.
inline void registerRecordersAndPlayers(Mvn::PluginFactory& factory) {
    registerRecorders(factory);
    Mvn::registerMidiPlayers(factory);
}

class PlayerRig : public ModuleRig {
public:
    explicit PlayerRig(std::string_view typeId, const ModuleSetup& setup = {})
        : ModuleRig(Mvn::registerMidiPlayers, typeId, setup) {}

    /// What has come out since the last call: "+60 -60" for a note, "*60" for any other message.
    std::string takeOutput() {
        std::string text;
        for (const TimedMidi& message : midiOut) {
            text += text.empty() ? "" : " ";
            text += startsNote(message) ? '+' : endsNote(message) ? '-' : '*';
            text += std::to_string(message.first);
        }
        midiOut.clear();
        return text;
    }

    /// Presses and releases each key in turn.
    std::string play(std::initializer_list<int> keys) {
        for (const int key : keys) {
            noteOn(key);
            noteOff(key);
        }
        return takeOutput();
    }

    Mvn::PluginEvents& hub() { return project.shell.events; }
};

} // namespace Testing
