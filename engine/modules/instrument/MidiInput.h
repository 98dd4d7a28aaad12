#pragma once

// The way of a MIDI message through the instrument: past the players to the layers, the effects and the modulators.
// Audio thread.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Fendrel {
class IMidiEventsSource;
}

namespace Mvn {

class ModuleGraph;
class MvnInstrument;

class MidiInput {
public:
    MidiInput(MvnInstrument& owner, ModuleGraph& modules) : instrument(owner), graph(modules) {}

    /// A message from outside. An instrument that is not primary takes no new notes and no controllers.
    void receive(const std::uint8_t* midiData);
    /// A message that the players have let through, or have made.
    void dispatch(const std::uint8_t* midiData);

    /// For a block that is not rendered: keeps the events that end notes, so that none hangs. It leaves the modules
    /// alone, and so needs no lock.
    void keepReleases(Fendrel::IMidiEventsSource& events);
    void deliverKeptReleases() {
        if (numKeptReleases != 0 || releasesWereLost)
            deliverEveryKeptRelease();
    }

private:
    using Message = std::array<std::uint8_t, 3>;

    void deliverEveryKeptRelease();
    void releaseEverything();

    MvnInstrument& instrument;
    ModuleGraph& graph;

    std::array<Message, 512> keptReleases{};
    std::size_t numKeptReleases = 0;
    bool releasesWereLost = false;
};

} // namespace Mvn
