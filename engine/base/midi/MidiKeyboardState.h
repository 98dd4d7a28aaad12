// The keys and wheels as the instrument last heard them. The audio thread writes; the editor reads.
#pragma once

#include "engine/base/midi/MidiEventsProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Fendrel {

/// Notes outside 0 to 127 are never held.
class MidiKeyboardState {
public:
    /// Velocity 0 releases the key.
    void setKey(int note, std::uint8_t velocity);
    void releaseAllKeys();
    void setChannelPressure(std::uint8_t pressure);
    /// The wheels do not count as a change: the editor compares their values itself.
    void setModWheel(float value) { modWheel = value; }
    void setPitchBend(float value) { pitchBend = value; }

    /// Whether keys or pressure have changed since the last call. True at first.
    bool takeChanged() { return changed.exchange(false); }

    bool isHeld(int note) const { return getVelocity(note) != 0; }
    std::uint8_t getVelocity(int note) const;
    std::uint8_t getLastNote() const { return lastNote; }
    float getModWheel() const { return modWheel; }
    float getPitchBend() const { return pitchBend; }
    float getChannelPressure() const { return channelPressure; }

private:
    std::atomic<bool> changed{true};
    std::array<std::atomic<std::uint8_t>, Midi::kNumNotes> velocities{};
    std::atomic<std::uint8_t> lastNote{0};
    std::atomic<float> modWheel{0.0f};
    std::atomic<float> pitchBend{0.5f};
    std::atomic<float> channelPressure{0.0f};
};

} // namespace Fendrel
