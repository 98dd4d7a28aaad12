// A stereo chorus: both channels read one line, swept by the same LFO at different phases. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/ModulatedReads.h"

namespace Nimb::T7M {

class Chorus final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kPreDelay, kFeedback, kLfoWave, kLfoPhase, kMix, kParameterCount };

    Chorus(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kSweepFallingQuery`: 1 while the left channel's sweep falls, else 0.
    kvData getData(int code) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    bool isRamping() const;
    bool beginBlockRamps();
    float readVoice(float voicePhase) const;

    Ring line;
    /// Phases run from 0 to 2.
    float phase = 0.0f;
    float leftPhase = 0.0f;
    float phaseIncrement = 0.0f;
    bool sineShape = false;
    TrebleEmphasis wetLeft;
    TrebleEmphasis wetRight;
    RampedValue dry;
    RampedValue send;
    RampedValue feedback;
    RampedValue depthFrames;
    RampedValue preDelayFrames;
    RampedValue phaseOffset;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the depth came
    /// within reach during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
