// A guitar or bass amplifier: two preamp stages, a power stage, a tone stack, and one of eleven cabinets.
#pragma once

#include "effects-library/distortion/drives/SpeakerCabinet.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class AmpSimulator final : public T7Effect {
public:
    /// Those from `kCabLowFreq` on are hidden. The choice of a model writes them, and so does `init`.
    enum Parameter {
        kDrive,
        kSoftClip,
        kTopBoost,
        kBias,
        kBass,
        kMid,
        kMidFreq,
        kTreble,
        kOutput,
        kCabModel,
        kStereo,
        kCabLowFreq,
        kCabLowQ,
        kCabMidFreq,
        kCabMidQ,
        kCabMidGain,
        kCabMidShelf,
        kCabComb1,
        kCabComb2,
        kCabCombMix,
        kCabHighFreq,
        kCabHighQ,
        kCabTrim,
        kParameterCount
    };

    AmpSimulator(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    /// A cubic soft clip, a servo that takes its DC away, and a low-pass.
    struct PreampStage {
        Stereo process(Stereo input, float servoCoefficient, float lowpassCoefficient);

        Stereo servo;
        OnePoleState<Stereo> lowpass;
    };
    struct ToneStack {
        Stereo process(Stereo input);

        float bassGain = 0.0f;
        float bassCoefficient = 0.0f;
        float midGain = 0.0f;
        float midCoefficient = 0.0f;
        float trebleCoefficient = 0.0f;
        OnePoleState<Stereo> bass;
        ChamberlinFilter<Stereo> mid;
        ChamberlinFilter<Stereo> treble;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyCabinetParameter(int index, float value);
    void tuneCabinetMid();
    void applyDrive();
    void loadModel(int model);
    float coefficientAt(float frequencyHz, float damping) const;
    void updateMakeup();
    void updateClipLimit();
    Stereo amplify(Stereo input);

    RampedValue driveGain;
    RampedValue topBoost;
    RampedValue pregain;
    RampedValue cubic;
    RampedValue outputGain;
    RampedValue lowpassCoefficient;
    RampedValue bias;
    float makeup = 1.0f;
    float clipLimit = 0.0f;
    bool powerStageClips = false;
    bool stereo = true;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
    float dcCoefficient = 0.0f;
    float topCoefficient = 0.0f;

    PreampStage firstStage;
    ChamberlinFilter<Stereo> topFilter;
    PreampStage secondStage;
    OnePoleState<Stereo> dcBlocker;
    ToneStack toneStack;
    SpeakerCabinet cabinet;
};

} // namespace Nimb::T7M
