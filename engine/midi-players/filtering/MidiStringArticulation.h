#pragma once

// Chooses for each note the string of a fretted instrument on which the hand has least far to move, and makes that
// string's name the group value. A note that no string reaches is dropped.

#include "engine/midi-players/filtering/MidiLayerGroupSource.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

class MidiStringArticulation final : public MvnMidiPlayer, public MidiLayerGroupSource {
public:
    explicit MidiStringArticulation(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void settingsChanged() override;

    const Options& options;
};

} // namespace Mvn
