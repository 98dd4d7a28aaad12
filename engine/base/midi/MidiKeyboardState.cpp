/*
 * Stores the state in separate atomics, so a reader may catch `releaseAllKeys` halfway.
 */
#include "engine/base/midi/MidiKeyboardState.h"

namespace Fendrel {
namespace {

bool isKey(int note) {
    return note >= 0 && note < Midi::kNumNotes;
}

} // namespace

void MidiKeyboardState::setKey(int note, std::uint8_t velocity) {
    if (!isKey(note))
        return;
    velocities[note] = velocity;
    // A release leaves the last note as it was.
    if (velocity != 0)
        lastNote = static_cast<std::uint8_t>(note);
    // Raised after the stores, so a reader that takes the flag also sees the new velocity.
    changed = true;
}

void MidiKeyboardState::releaseAllKeys() {
    for (auto& velocity : velocities)
        velocity = 0;
    changed = true;
}

void MidiKeyboardState::setChannelPressure(std::uint8_t pressure) {
    channelPressure = static_cast<float>(pressure) / 127.0f;
    changed = true;
}

std::uint8_t MidiKeyboardState::getVelocity(int note) const {
    return isKey(note) ? velocities[note].load() : 0;
}

} // namespace Fendrel
