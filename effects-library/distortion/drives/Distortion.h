// A hard, soft or wrapping clipper with a tilt filter before it and a high cut behind it, in mono or in stereo.
#pragma once

#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/distortion/drives/AntiAliasedClipper.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Distortion final : public T7Effect {
public:
    enum Parameter { kMode, kPreShape, kDrive, kHeadroom, kBias, kHighCut, kOutput, kStereo, kMix, kParameterCount };

    Distortion(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// The clip level, fixed; Threshold and Drive move the signal against it.
    static constexpr float kClipThreshold = 0.25f;

    struct Channel {
        RampedValue drive;
        RampedValue bias;
        ChamberlinFilter<float> shape;
        OnePoleState<float> slew;
        float previousDriven = 0.0f;
        AntiAliasedClipper clipper{kClipThreshold};
        OnePoleState<float> dcBlocker;
        OnePoleState<float> highCut;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyGains();
    void setStereo(bool on);
    void settleOnBias();
    void silenceRightChannel();
    float fold(float clipped) const;
    float distort(Channel& channel, float input) const;

    Channel left;
    Channel right;
    RampedValue mix;
    RampedValue preShape;
    RampedValue foldAmount;
    RampedValue outputGain;
    RampedValue highCutCoefficient;
    float shapeCoefficient = 0.0f;
    float slewCoefficient = 0.0f;
    float slewScale = 0.0f;
    float dcCoefficient = 0.0f;
    bool stereo = false;
    bool firstBlock = true;
    /// Whether the last block processed ramped. It keeps the tail running through the next block, also when the
    /// ramps arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
