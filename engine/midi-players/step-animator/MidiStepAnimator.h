#pragma once

// A step sequencer and arpeggiator. It takes in the keys that are played and plays them back step by step, drives
// modulation outputs from its steps, and offers every step as a module.

#include "engine/midi-players/step-animator/StepEntryWrapper.h"
#include "engine/midi-players/step-animator/Stepper.h"
#include "engine/modules/core/MvnQmodSource.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace mvnbind {
class Context;
}

namespace Mvn::StepAnimator {

class MidiStepAnimator final : public MvnMidiPlayer, public MvnQmodSource {
public:
    enum : int {
        kOnOff = kFirstPlayerParameter,
        kTempo,
        kLowKey,
        kHighKey,
        kLatchMode,
        kPlayOrder,
        kNoteShift,
        kShiftLimit,
        kLimitOption,
        kGlissando,
        kLatch1,
        kLatch2,
        kLatch,
        kFreeze,
        kRandom,
        kReverse,
        kVariation,
        kStutter,
        kUnused,
        kBeatsPerMeasure,
        kBeatDivision,
        kTempoRatio,
        kUserVelocity,
        kVelocityToVolume,
        kRandomVelocityRange,
        kNumPlaybackSteps,
        kSwing,
        kOctaveShiftRange,
        kModVelocity,
        kModLength,
        kModDuration,
        kModStutterRate,
        kModQmod,
        kTargetVelocity,
        kTargetLength,
        kTargetDuration,
        kTargetStutterRate,
        kTargetQmod,
        kUseTranspose,
        kParameterCount,
    };

    explicit MidiStepAnimator(const ModuleContext& context);
    /// A script class with members of its own, which `bindScriptApi` binds, and the base of those of derived types.
    using ScriptedClass = MidiStepAnimator;
    static void bindScriptApi(mvnbind::Context& context);

    void start() override;
    void beforeDelete() override;
    void setOwnerLayer(LayerBase* layer) override;
    void controlRateTick() override;
    /// Also while there are notes to play, so that a layer goes on running the animator.
    bool hasEvents() const override;

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnMidiPlayer::setProgramState;

    /// In the plain order, whatever "Variation" says. Null outside the list.
    StepEntry* findStep(int index) { return stepper.steps.find(index); }
    const StepperQmodList& getQmods() const { return stepper.qmodList; }
    /// Does nothing for a step or a value that does not exist.
    void setStepValue(int stepIndex, int valueIndex, float value);
    /// Fills the measure that the sequence has begun with further steps, as long as will fit.
    void quantize();

private:
    class Voice;

    struct Options {
        /// The number of steps that "Num Playback Steps" stands for at its top.
        std::int64_t numSteps = StepList::kDefaultSize;

        void describe(SettingsTable& table) { table.add("numSteps", numSteps); }
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void filterParameterValue(int index, float& value) override;
    void bypassChanged() override;

    void describeParameters();
    int getStepScale() const;
    int wantedStepsAt(float value) const;
    int playbackStepsAt(float value) const { return std::min(wantedStepsAt(value), stepper.steps.size()); }
    int getTicksPerMeasure() const;
    void applyOctaveShiftRange(int octaves);

    void publishQmodOutputs();
    void matchStepModules();
    void postStepChange(int step);
    void announceStepChange(std::uint64_t step);

    const Options& options = addSettings<Options>();
    std::atomic<bool> wantStepProgress{false};
    Stepper stepper;
    /// One for each step, in their order.
    std::vector<Fendrel::PluginPtr<StepEntryWrapper>> stepEntryModules;
};

} // namespace Mvn::StepAnimator
