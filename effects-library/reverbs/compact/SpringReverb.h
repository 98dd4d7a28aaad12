// A spring tank: a chirp, a bass tilt, four allpasses and a tank of four lines.
#pragma once

#include "effects-library/reverbs/MixDefault.h"
#include "effects-library/reverbs/compact/CompactReverb.h"
#include "effects-library/reverbs/compact/FourLineTank.h"
#include "effects-library/reverbs/compact/SpringChirp.h"

namespace Nimb::T7M {

class SpringReverb final : public CompactReverb {
public:
    enum Parameter { kPreDelay, kTime, kLowCut, kDiffusion, kWidth, kMix, kParameterCount };

    static inline MixDefault mixDefault{kMix};

    SpringReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kSendSettingCommand`: fully wet, now and by default.
    bool handleCommand(int code, const void* data, int size) override;
    std::optional<kvParameterDescriptor> getParameterInfo(int index) const override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void layOut();
    void updatePreDelay();
    static float entering(const StereoBlock& block, int frame) {
        return block.inLeft[frame] + block.inRight[frame] + kAntiDenormal;
    }
    /// What the pre-delay gives the chirp at a frame of the block, once the ring holds the frames up to `newest`.
    float chirpInput(const StereoBlock& block, int frame, int newest) const;
    float tiltBass(float input);
    float diffuse(float input);

    /// The pre-delay and, behind it, the diffusers.
    Ring ring;
    int preDelayFrames = 0;
    int echoFrames = 0;
    JumpDetector preDelayJumps;
    SpringChirp chirp;

    float bass = 0.0f;
    RampedValue bassCoefficient;
    RampedValue bassGain;

    /// The ages in the ring between which the diffusers lie.
    std::array<int, 5> diffuserBounds{};
    RampedValue earlyDiffusion;
    RampedValue lateDiffusion;

    FourLineTank tank;
    RampedValue decay;
    int tapAge = 0;
};

} // namespace Nimb::T7M
