#pragma once

// A convolution reverb with one or two impulses from the content. Reading and shaping them is never left to the audio
// thread, and each voice takes a new one over without a lock.

#include "engine/base/display/SampleProvider.h"
#include "engine/base/threads/ThrottledAction.h"
#include "engine/effects/convolution/ImpulseSettings.h"
#include "engine/modules/core/MvnEffect.h"

#include <mutex>

namespace Mvn {

class ConvolverEffect final : public MvnEffect, public Fendrel::ISampleDataProviderInterface {
public:
    enum : int {
        kFormat = kFirstEffectParameter,
        kGain,
        kCurve1 = kGain + 4,
        kCurve2,
        kReloadImpulse,
        kStretch,
        kHoldTime,
        kAttackTime,
        kDecayTime,
        kSustainTime,
        kSustain,
        kReleaseTime,
        kVoicesReset,
        kImpulse1,
        kImpulse2,
        kParameterCount,
    };
    static constexpr int kNumSlots = 2;

    using Impulse = std::shared_ptr<const ImpulseSettings>;

    explicit ConvolverEffect(const ModuleContext& context);

    void start() override;
    void setSampleRate(float sampleRate) override;
    /// Also loads the impulses that the parameters choose.
    void resetVoices() override;

    /// What needs loading is left to the GUI thread. A change of shape waits for the end of its gesture.
    void setParameter(int index, float value) override;
    void beginEdit(int index) override;
    void endEdit(int index) override;

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnEffect::setProgramState;

    /// The envelope, both files as they are stored, and both impulses as they sound. No provider outlives the module.
    int numWaveforms() const override;
    std::unique_ptr<Fendrel::SampleProvider> getWaveformProvider(int index, int numPoints, int periods) override;
    std::string getWaveformName(int index) const override;

    /// Null for an empty slot. Any thread but the audio thread.
    Impulse getImpulse(int slot) const;
    ImpulseShape getImpulseShape() const;
    const ConvolverEffectSettings& getOptions() const { return options; }

private:
    class VoiceWithChangeableImpulse;
    template <typename Convolver>
    class Voice;

    /// Loads the impulse that a slot's parameter chooses, once that has come to rest.
    class ImpulseChanger final : public Fendrel::ThrottledAction {
    public:
        ImpulseChanger(ConvolverEffect& owner, int changedSlot);

    private:
        void execute() override;

        ConvolverEffect& effect;
        int slot = 0;
    };

    /// From a half to twice, with 1 in the middle.
    static float gainAt(float position);

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    template <typename Head>
    std::unique_ptr<Fendrel::IVoiceManager> makeVoicesWithHead();

    bool isInUse(int slot) const { return slot == 0 || isOn(getParameter(kFormat)); }
    void reloadSystemImpulses();
    std::string systemImpulseName(float position) const;
    std::string chosenPath(int slot) const;
    void pointParameterAt(int slot, std::string_view path);
    void scheduleChange(int slot);

    /// An empty path empties the slot.
    void loadImpulse(int slot, const std::string& path);
    void reloadImpulses();
    void dropUnusedImpulse();
    void giveToVoices(int slot, const ImpulseSettings* impulse);

    ConvolverEffectSettings& options;
    /// The files below the impulse folder, sorted.
    std::vector<std::string> systemImpulses;

    /// Guards the impulses, and the settings against a load that fits the envelope. The audio thread never takes it.
    mutable std::recursive_mutex impulseMutex;
    std::array<Impulse, kNumSlots> impulses;
    std::array<std::atomic<bool>, kNumSlots> hasImpulse{};
    std::atomic<bool> reloadPending = false;
    std::array<ImpulseChanger, kNumSlots> changers{{{*this, 0}, {*this, 1}}};
};

} // namespace Mvn
