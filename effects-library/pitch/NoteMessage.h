// What a MIDI message means to an effect that follows the keyboard, on any channel.
#pragma once

#include <cstdint>

namespace Nimb::T7M {

struct NoteMessage {
    enum class Kind { other, noteOn, noteOff, allNotesOff };

    explicit NoteMessage(const std::uint8_t* threeBytes) : note(threeBytes[1] & 0x7F) {
        constexpr int kNoteOff = 0x80, kNoteOn = 0x90, kControlChange = 0xB0;
        constexpr int kAllSoundOff = 120, kAllNotesOff = 123;
        const int status = threeBytes[0] & 0xF0;
        if (status == kNoteOn && threeBytes[2] > 0)
            kind = Kind::noteOn;
        else if (status == kNoteOn || status == kNoteOff)
            kind = Kind::noteOff;
        else if (status == kControlChange && (threeBytes[1] == kAllSoundOff || threeBytes[1] == kAllNotesOff))
            kind = Kind::allNotesOff;
    }

    Kind kind = Kind::other;
    int note = 0;
};

} // namespace Nimb::T7M
