#pragma once

// The DSP state of a module for one note, or for the whole module when it runs globally. Voices are built in advance
// and run on the audio thread; other threads reach them only under the edit lock.

#include "engine/base/modulation/Modulation.h"
#include "engine/base/voices/Voice.h"

#include <cstdint>

namespace Fendrel {
class TuningScale;
}

namespace Mvn {

class MvnPlugin;

/// A plain effect's voice overrides four things: `prepare`, `handleParameterChange`, `resetDsp` and `process`.
class MvnVoice : public Fendrel::IVoiceWithFadeout, public Fendrel::ModulationTarget {
public:
    /// The note of a global voice. No key has it, so no note-off ends that voice.
    static constexpr std::uint8_t kGlobalNote = 255;

    explicit MvnVoice(MvnPlugin& owningModule);

    /// Works out what follows from the settings and the sample rate. It runs once the pool is built, and again before
    /// `reservedVoiceHook20` and `setSampleRate`. Never on the audio thread, so it may allocate.
    virtual void prepare() {}
    /// Clears delay lines and filter states, and snaps smoothers. Must not allocate.
    virtual void resetDsp() {}

    /// Hands every parameter to `handleParameterChange`, then calls `resetDsp`.
    void start() override;
    /// The same, with a `resetDsp` before it as well.
    virtual void setSampleRate(float sampleRate);
    virtual void setBlockSize(int /*frames*/) {}
    virtual void reservedVoiceHook20() {}
    /// After a program was loaded.
    virtual void resetVoice() { resetDsp(); }
    void onAllNotesOff() override { resetDsp(); }

    /// Runs the modulation pass.
    void controlRateTick() override;
    /// Runs after the links of a new note are made.
    virtual void applyInitialModulation();
    virtual void setBypassed(bool bypassed);
    /// For modules with the flag `ProcessesWhenBypassed`.
    virtual void processWhenBypassed(float** /*buffers*/, int /*offset*/, int /*count*/) {}
    virtual void tuningChanged() {}
    /// Only while "Tempo sync" is on.
    virtual void setTempo(float /*bpm*/) {}
    virtual void setTempoSync(bool /*on*/) {}

    /// As many as the module has outputs.
    int getNumChannels() const override;
    /// This voice or one that it has started, if it belongs to the module with that instance number.
    virtual MvnVoice* findVoiceOfPlugin(std::uint64_t instanceNumber);

    void detachFromOwner() override;
    void subVoiceStopped(IVoice* voice) override;
    void subVoiceDeleted(IVoice* voice) override;

    /// Limits the value to 0..1 and, if that changes it, stores it and calls `handleParameterChange`.
    void setBaseValue(int index, float value) override;
    float getOwnerParameter(int index) const override;
    bool isOwnerParameterBipolar(int index) const override;

    MvnPlugin& getModule() const { return plugin; }
    float getSampleRate() const;
    const Fendrel::TuningScale& getTuningScale() const;

    /// This note's voice of the module's feedback plug-in; null when there is none or it is bypassed.
    MvnVoice* getRunningFeedbackVoice() const;
    /// Ends the feedback voice, and starts another if the module has a feedback plug-in.
    void restartFeedbackVoice();

private:
    void stopFeedbackVoice();
    void forgetFeedbackVoice(const IVoice* voice);

    MvnPlugin& plugin;
    MvnVoice* feedbackVoice = nullptr;
};

/// A voice that knows the type of its module.
template <typename Module, typename Base = MvnVoice>
class VoiceOf : public Base {
public:
    explicit VoiceOf(Module& owningModule) : Base(owningModule) {}

    Module& getModule() const { return static_cast<Module&>(MvnVoice::getModule()); }
};

} // namespace Mvn
