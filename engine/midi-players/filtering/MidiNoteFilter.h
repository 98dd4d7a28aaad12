#pragma once

// Keeps a range of notes, or takes it out and lets its notes switch between articulations.

#include "engine/midi-players/filtering/MidiLayerGroupSource.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

class MidiNoteFilter final : public MvnMidiPlayer, public MidiLayerGroupSource {
public:
    enum : int {
        kNoteMin = kFirstPlayerParameter,
        kNoteMax,
        kFilterNoteOns,
        kFilterNoteOffs,
        kFilterPolyPressure,
        kLearnMin,
        kLearnMax,
        kParameterCount
    };

    explicit MidiNoteFilter(const ModuleContext& context);

    void start() override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnMidiPlayer::setProgramState;

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void settingsChanged() override;
    /// `bound` is `kNoteMin` or `kNoteMax`.
    void learn(int bound, int note);
    void announceLearned(std::uint64_t bound);

    const Options& options;
};

} // namespace Mvn
