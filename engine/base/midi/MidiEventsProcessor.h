// The receiver of MIDI: decodes raw messages into typed calls. Audio thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace Fendrel {

namespace Midi {

inline constexpr int kNumChannels = 16;
inline constexpr int kNumNotes = 128;
inline constexpr std::uint8_t kChannelMask = 0x0F;
inline constexpr std::uint8_t kStatusMask = 0xF0;
inline constexpr std::uint8_t kDataMask = 0x7F;

// The upper half of a status byte.
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kPolyPressure = 0xA0;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;
inline constexpr std::uint8_t kChannelPressure = 0xD0;
inline constexpr std::uint8_t kPitchBend = 0xE0;

// Controller numbers.
inline constexpr std::uint8_t kModWheel = 1;
inline constexpr std::uint8_t kVolume = 7;
inline constexpr std::uint8_t kPan = 10;
inline constexpr std::uint8_t kSustain = 64;
inline constexpr std::uint8_t kAllSoundOff = 120;
inline constexpr std::uint8_t kAllNotesOff = 123;

} // namespace Midi

/// Channels are 0 to 15, bytes 0 to 127, and float values 0 to 1.
class MidiEventsProcessor {
public:
    virtual ~MidiEventsProcessor() = default;

    /// Reads three bytes. System messages and stray data bytes are ignored.
    virtual void processMidiMessage(const std::uint8_t* midiData);
    /// Passes the controllers that have an operation of their own on to it.
    virtual void controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value);

    virtual void noteOn(std::uint8_t /*channel*/, std::uint8_t /*note*/, std::uint8_t /*velocity*/) {}
    /// Also for a note-on with velocity 0.
    virtual void noteOff(std::uint8_t /*channel*/, std::uint8_t /*note*/, std::uint8_t /*velocity*/) {}
    /// For both "all sound off" and "all notes off".
    virtual void allNotesOff(std::uint8_t /*channel*/, std::uint8_t /*controller*/, std::uint8_t /*value*/) {}
    virtual void programChange(std::uint8_t /*channel*/, std::uint8_t /*program*/) {}
    virtual void modWheel(std::uint8_t /*channel*/, float /*value*/) {}
    virtual void sustain(std::uint8_t /*channel*/, bool /*on*/) {}
    virtual void volume(std::uint8_t /*channel*/, float /*value*/) {}
    virtual void pan(std::uint8_t /*channel*/, float /*value*/) {}
    /// The centre is exactly 0.5.
    virtual void pitchBend(std::uint8_t /*channel*/, float /*value*/) {}
    virtual void polyPressure(std::uint8_t /*channel*/, std::uint8_t /*note*/, std::uint8_t /*pressure*/) {}
    virtual void channelPressure(std::uint8_t /*channel*/, std::uint8_t /*pressure*/) {}
};

/// The display name of a common controller; empty for any other.
std::string_view getControllerName(std::uint8_t controller);

} // namespace Fendrel
