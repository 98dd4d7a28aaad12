// Gathers the MIDI of one block: the host's events, and those that the editor and the scripts have made. Audio thread,
// except for `send`. Nothing here locks or allocates.
#pragma once

#include "engine/base/midi/MidiEventsGenerator.h"
#include "engine/base/midi/MidiEventsSource.h"

#include <memory>

namespace Fendrel {

class MidiPorts {
public:
    /// The most events that one block takes from the host.
    static constexpr std::size_t kMaxHostEvents = 4096;

    /// Without an output, `send` drops everything.
    explicit MidiPorts(bool hasOutput);

    /// Any thread. The message is played at the start of the next block, and with `toHost` sent out as well.
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, bool toHost);

    /// Adds copies of the host's MIDI events to those of the next block.
    void receive(const VstEvents* events);

    /// Takes what was sent since the last block. Answers the events for the host, or null when there are none.
    VstEvents* beginBlock();
    /// The events before frame `end` that no earlier slice of the block has had. Their offsets count from `start`, at
    /// `factor` times the host's rate.
    IMidiEventsSource& takeSlice(int start, int end, int factor);
    /// Forgets the host's events. Of those that no slice has had, the ones that end notes open the next block.
    void endBlock();

private:
    enum Source { kFromHost, kToEngine, kToHost, kNumSources };

    std::vector<VstMidiEvent> hostEvents;
    std::size_t numHostEventsTaken = 0;
    std::unique_ptr<MidiEventsGenerator> generatorToEngine;
    std::unique_ptr<MidiEventsGenerator> generatorToHost;
    MidiEventsMerger merger{kNumSources};
};

} // namespace Fendrel
