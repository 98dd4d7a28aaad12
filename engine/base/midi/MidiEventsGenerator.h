// Carries MIDI from the editor and the scripts, on any thread, into the next audio block. No lock, no allocation.
#pragma once

#include "engine/base/midi/MidiEvent.h"
#include "engine/base/threads/LockFreeQueue.h"

#include <array>
#include <span>

namespace Fendrel {

class MidiEventsGenerator final : public IMidiEventsGenerator {
public:
    /// The most events that one block takes.
    static constexpr std::size_t kCapacity = 256;

    bool addEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                  int deltaFrames) override;
    /// Whether events wait for the next block.
    bool hasEvents() const override { return !waiting.isEmpty(); }

    /// The events added since the last call, in order. They stay until the next call. Audio thread, once per block.
    /// Most blocks find none, and none were taken for the last.
    std::span<VstMidiEvent> takeEvents() {
        if (hostList.size() == 0 && waiting.isEmpty())
            return std::span(taken).first(0);
        return takeWaitingEvents();
    }

    /// The events last taken, as a list for the host. Audio thread.
    VstEvents* getHostList() { return hostList.get(); }

private:
    std::span<VstMidiEvent> takeWaitingEvents();

    LockFreeQueue<VstMidiEvent> waiting{kCapacity + 1};
    std::array<VstMidiEvent, kCapacity> taken;
    VstEventList<kCapacity> hostList;
};

} // namespace Fendrel
