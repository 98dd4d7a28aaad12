// Adds to each channel a filtered square wave that follows its envelope.
#pragma once

#include "effects-library/blocks/SampleBuffer.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/blocks/filters/EqualizerBand.h"
#include "effects-library/blocks/filters/StateVariableFilter.h"
#include "effects-library/distortion/drives/HoldAndQuantise.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

// The square wave's state lives in Channel, one for each side; the equalizer bands, the
// downsampler, the hold clock and the level are shared by both.
class DiodeClip final : public T7Effect {
public:
    enum Parameter {
        kInputHighpass,
        kEnvelopeRate,
        kOutputHighpass,
        kOutputLowpass,
        kWide,
        kSolo,
        kOversampling,
        kLevel,
        kParameterCount
    };

    DiodeClip(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    // Assigning a fresh Channel is a full reset, with the envelope at its tiny resting value
    // rather than zero.
    struct Channel {
        OnePoleState<float> envelope{kAntiDenormal};
        float held = 0.0f;
        OnePoleState<float> dcBlocker;
        // The last frame's difference, from which the oversampled path finds the sign midway
        // between two frames.
        float previousDifference = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    // Side 0 is left and 1 is right. Call it once per frame and side, in order, since it moves the
    // channel's filters on.
    float square(int side, float input, bool takesSample);
    void renderPiece(const StereoBlock& block, int start, int frames);

    std::array<Channel, 2> channels;
    kvSampleBuffer wetLeft;
    kvSampleBuffer wetRight;
    kvEqualizerBand inputFirstOrder;
    kvEqualizerBand inputSecondOrder;
    kvEqualizerBand outputHighpass;
    kvEqualizerBand outputLowpass;
    // One object filters both channels, told apart by the side passed with each call.
    kvStateVariableFilter downsampler;
    HoldClock holdClock;
    RampedValue level;
    float envelopeCoefficient = 0.0f;
    float dryGain = 1.0f;
    bool wide = false;
    bool oversample = true;
};

} // namespace Nimb::T7M
