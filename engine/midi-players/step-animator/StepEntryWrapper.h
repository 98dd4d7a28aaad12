#pragma once

// One step as a module of its own, so that its values can be automated and modulated. It is in no rack: its animator
// owns and ticks it. Whatever reaches its voice is written into the step.

#include "engine/midi-players/step-animator/StepList.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn::StepAnimator {

class MidiStepAnimator;

class StepEntryWrapper final : public MvnPlugin {
public:
    /// A module that has the step's values, and is running.
    static Fendrel::PluginPtr<StepEntryWrapper> create(MidiStepAnimator& animator, int stepIndex, std::string uid);

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 0; }
    std::string getParameterName(int index) const override;
    float getParameterDefaultValue(int index) const override;
    void setParameter(int index, float value) override;
    MvnPlugin* duplicate() override { return nullptr; }
    /// Costs next to nothing while nothing is written or linked, since there may be very many of these.
    void controlRateTick() override;

    /// Whether the step is still there, with as many values as this module was made for.
    bool fitsStep() const;
    void takeValuesFromStep();
    /// Writes the step and the parameter together.
    void setStepValue(int valueIndex, float value);
    /// The step as it is without modulation.
    StepEntry getPlainStep() const;

private:
    class Voice;

    static constexpr int kFirstValue = kNumBaseParameters;
    static constexpr int kFirstQmod = kFirstValue + StepEntry::kFirstQmod;

    StepEntryWrapper(MidiStepAnimator& owningAnimator, int index, std::string uid);
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    StepEntry* findStep() const;
    bool isQmod(int index) const { return index >= kFirstQmod && index < getNumParameters(); }

    MidiStepAnimator& animator;
    const int stepIndex;
    const int numValues;
    std::atomic<bool> wasWritten{false};
    /// Voices come and go under the edit lock.
    const Voice* onlyVoice = nullptr;
};

} // namespace Mvn::StepAnimator
