/*
 * Keeps a reference to the choosing player next to a group name, for the nested Voice to compare.
 */
#pragma once

// Lets notes start only while another player has chosen this filter's group.

#include "engine/midi-players/filtering/MidiLayerGroupSource.h"
#include "engine/modules/core/ModuleReference.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

class MidiLayerGroupFilter final : public MvnMidiPlayer {
public:
    explicit MidiLayerGroupFilter(const ModuleContext& context);

    void start() override;
    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnMidiPlayer::setProgramState;
    void afterStateRestored(int pass) override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    ModuleReference<MidiLayerGroupSource> source{*this, "layerGroupSource"};
    // Compared with the source's group value for exact equality, case included. setProgramState()
    // replaces it on every load of a JSON object.
    std::string filterValue;
};

} // namespace Mvn
