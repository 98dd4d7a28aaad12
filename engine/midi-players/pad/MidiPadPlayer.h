#pragma once

// Makes one note a performance pad: "Trigger" plays it, and playing it on a keyboard moves three modulation outputs.

#include "engine/modules/core/MvnQmodSource.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace mvnbind {
class Context;
}

namespace Mvn {

class MidiPadPlayer final : public MvnMidiPlayer, public MvnQmodSource {
public:
    enum : int {
        kNote = kFirstPlayerParameter,
        kTrigger,
        kFilterEnabled,
        kLearn,
        kMode,
        kRemapEnabled,
        kOutputNote,
        kRemapLearn,
        kParameterCount
    };
    enum Output : int { kHold, kToggle, kAftertouch };

    explicit MidiPadPlayer(const ModuleContext& context);
    /// A script class with members of its own, which `bindScriptApi` binds, and the base of those of derived types.
    using ScriptedClass = MidiPadPlayer;
    static void bindScriptApi(mvnbind::Context& context);

    void start() override;
    void stop() override;
    void applyDirtyParameters() override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnMidiPlayer::setProgramState;

private:
    class Voice;

    /// Where a triggered note goes: into the plug-in's MIDI input and out to the host, only the former, or to the
    /// players after this one.
    enum class Mode : std::uint8_t { TopAndHost, Top, Downstream };

    struct Target {
        std::uint8_t note = 0;
        Mode mode = Mode::TopAndHost;

        bool operator==(const Target&) const = default;
    };

    static constexpr int kNoTrigger = -1;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void filterParameterValue(int index, float& value) override;
    void onParameterChanged(int index, float value) override;

    /// Velocity 0 ends the note that sounds, even when the pad has been set to another since.
    void trigger(Target target, std::uint8_t velocity);
    void endTriggeredNote();
    void send(Target target, std::uint8_t velocity);
    void announceLearned();

    /// The last write to "Trigger" that is still to be played. A write counts even when it changes nothing.
    std::atomic<int> pendingVelocity{kNoTrigger};
    std::optional<Target> triggered;
};

} // namespace Mvn
