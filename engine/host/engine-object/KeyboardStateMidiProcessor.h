// Notes the keys and wheels that a MIDI processor hears, for the editor to show. Audio thread.
#pragma once

#include "engine/base/midi/MidiKeyboardState.h"

namespace Fendrel {

// Sits on top of the processor that it is given as its base. Notes are recorded first and then
// passed on, while wheels and channel pressure are only recorded.
template <typename Processor>
class KeyboardStateMidiProcessor final : public Processor {
public:
    using Processor::allNotesOff;
    using Processor::Processor;

    /// Any thread.
    MidiKeyboardState& getKeyboardState() { return keyboardState; }

    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        // Channels are not told apart: a note held on two of them is one key here, and the first
        // release clears it.
        keyboardState.setKey(note, velocity);
        Processor::noteOn(channel, note, velocity);
    }

    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        // Velocity 0 stands for a key that is up; the release velocity reaches only the base.
        keyboardState.setKey(note, 0);
        Processor::noteOff(channel, note, velocity);
    }

    // An override hides the base's other overloads of its name, which the using-declaration above
    // keeps callable.
    void allNotesOff(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override {
        keyboardState.releaseAllKeys();
        Processor::allNotesOff(channel, controller, value);
    }

    void modWheel(std::uint8_t /*channel*/, float value) override { keyboardState.setModWheel(value); }
    void pitchBend(std::uint8_t /*channel*/, float value) override { keyboardState.setPitchBend(value); }

    void channelPressure(std::uint8_t /*channel*/, std::uint8_t pressure) override {
        keyboardState.setChannelPressure(pressure);
    }

private:
    MidiKeyboardState keyboardState;
};

} // namespace Fendrel
