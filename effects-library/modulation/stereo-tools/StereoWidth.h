// Scales the side signal in three bands, delays the right channel, and trims level and balance. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class StereoWidth final : public T7Effect {
public:
    enum Parameter { kWidth, kLow, kMid, kHigh, kDelay, kLevelTrim, kPanTrim, kParameterCount };

    StereoWidth(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    float bandGain(Parameter band) const { return 4.0f * getParameter(kWidth) * getParameter(band); }
    bool isRamping() const;
    float scaleSide(float side);

    Ring rightLine;
    /// In single precision the glide would stall short of a long delay.
    double delayFrames = 0.0;
    double delayTarget = 0.0;
    float highSplitCoefficient = 0.0f;
    float lowSplitCoefficient = 0.0f;
    float belowHighSplit = 0.0f;
    float belowLowSplit = 0.0f;
    RampedValue lowGain;
    RampedValue midGain;
    RampedValue highGain;
    RampedValue trimLeft;
    RampedValue trimRight;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
