#pragma once

// What the compressor and the sidechain compressor share: everything but what they do with the gain. A smoothed RMS
// level of both channels is followed in decibels, and goes through the static law. Threads are as for `MvnPlugin`.

#include "dsp/dynamics/Followers.h"
#include "dsp/dynamics/GainComputer.h"
#include "engine/effects/dynamics/CompressorOptions.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/core/MvnQmodSource.h"
#include "engine/modules/kinds/ModuleWithCurve.h"

#include <span>

namespace Mvn {

class CompressorBase : public ModuleWithCurve<MvnEffect>, public MvnQmodSource {
public:
    enum : int {
        kAttack = kFirstEffectParameter,
        kRelease,
        kWindow,
        kThreshold,
        kRatio,
        kAutogain,
        kRange,
        kUpwards,
        kKneeWidth,
        kParameterCount
    };
    enum Output : int { kRmsOutput, kGainReductionOutput };

    std::string getWaveformName(int) const override { return getDisplayName(); }

protected:
    class DetectorVoice;

    explicit CompressorBase(const ModuleContext& context);

    /// The number that "Ratio" shows for a slope. The function is its own inverse.
    virtual float shownRatio(float slope) const;
    /// Sets all the gains to 1. Under the edit lock.
    void resetGains();
    /// The gains of the last block that a voice has rendered, from its first frame on. Audio thread.
    const float* getGains() const { return gains.data(); }

    const CompressorOptions& options = addSettings<CompressorOptions>();

private:
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
    void computeCurve(std::span<float> points) const;
    /// Sets what the parameter `index` means for the law, if anything.
    void shapeLaw(Fendrel::Dsp::GainComputer& law, int index, float value) const;

    std::vector<float> gains;
    std::vector<float> makeups;
};

class CompressorBase::DetectorVoice : public VoiceOf<CompressorBase> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override;
    void handleParameterChange(int index, float value) override;
    void reservedVoiceHook20() override;
    void resetDsp() override;

protected:
    /// A block's gains from the law and its make-up gains, one of each per frame.
    struct BlockGains {
        float* law;
        const float* makeup;
    };

    /// Works out the module's gains for a block and publishes the two readings.
    BlockGains computeGains(float** inputs, int offset, int count);

private:
    float poleOf(ParameterRange timeMs, float value) const;
    void updateAutogain();
    void measureLevels(const float* left, const float* right, std::span<float> levelsDb);
    /// In place, with the make-up gains beside. Answers the lowest gain in decibels, before the make-up.
    float levelsToGains(std::span<float> values, std::span<float> makeups);

    const CompressorOptions& options = getModule().options;
    Fendrel::Dsp::PowerFollower power;
    Fendrel::Dsp::AttackReleaseFollower envelopeDb;
    Fendrel::Dsp::GainComputer law;
    Fendrel::Dsp::Dezipper slope;
    Fendrel::Dsp::Dezipper makeup;
    float makeupFactor = 1.0f;
};

} // namespace Mvn
