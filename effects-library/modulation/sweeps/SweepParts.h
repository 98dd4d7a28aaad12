// What the flangers, the phasers and the rotary speaker have in common. Audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/PhaseLock.h"
#include "effects-library/framework/RampedValue.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {

/// x - 0.083333 x^3 with x held within -2 to 2. Its coefficient is a hair short of 1/12, so at the rail it gives
/// 1.333336, slightly above 4/3: the flanger and the rotary speaker were voiced with that.
template <typename Sample>
Sample softClipAtTwo(Sample input) {
    constexpr float kCubic = 0.083333f;
    const Sample limited = Fendrel::Dsp::hardClip(input, 2.0f);
    return limited - kCubic * (limited * limited * limited);
}

/// Rises from 0 to 0.5 and falls back while `phase` runs from 0 to 1.
inline float halfTriangle(float phase) {
    return phase > 0.5f ? 1.0f - phase : phase;
}

/// Brings back a phase that has just run past the end of its cycle of one unit.
inline float wrapCycle(float phase) {
    return phase > 1.0f ? phase - 1.0f : phase;
}

/// Brings back a phase that runs up to a few cycles past the end of its range, a whole cycle of two units at a time.
/// The right channels of the flanger and the phasers run 1 to 3 units ahead of the left.
inline float wrapPhaseAhead(float phase) {
    while (phase > 1.0f)
        phase -= 2.0f;
    return phase;
}

/// A mix law that has both signals at 0.75 in the middle, which makes up for what the notches take away.
struct NotchMix {
    void set(float mix) {
        dry.target = 1.0f - mix * mix;
        wet.target = 2.0f * mix - mix * mix;
    }

    RampedValue dry;
    RampedValue wet;
};

/// An LFO that runs freely or at a division of the beat. Its phase runs from -1 to 1.
struct SyncableLfo {
    const kvParameterType& rateType() const { return typeForSync(synced, kvTypeLfoDivision, kvTypeLfoRate); }
    void setRate(float value, double beatsPerSample, float inverseSampleRate) {
        unitsPerBeat = 2.0 * kvTypeLfoDivision.cyclesPerBeat(value);
        increment = synced ? static_cast<float>(unitsPerBeat * beatsPerSample)
                           : 2.0f * kvTypeLfoRate.toPlain(value) * inverseSampleRate;
    }
    void skip(int frames) { phase = std::remainder(phase + static_cast<float>(frames) * increment, 2.0f); }

    bool synced = false;
    float phase = 0.0f;
    /// For one frame.
    float increment = 0.0f;
    double unitsPerBeat = 0.0;
};

/// The pole of a phaser's first-order allpass stages: set at a control rate, and moving in a straight line in between.
class SweptPole {
public:
    /// `angle` is the stages' frequency in radians per sample.
    void steer(Fendrel::Dsp::Stereo angle, int frames) {
        // At low sample rates the top of the sweep would put the pole outside the unit circle, where the stages run
        // away. Up to -1 they stay bounded.
        constexpr float kLargestAngle = 2.0f;
        step = (1.0f - min(angle, kLargestAngle) - pole) * (1.0f / static_cast<float>(frames));
    }
    void hold() { step = {}; }
    Fendrel::Dsp::Stereo next() { return pole += step; }

private:
    Fendrel::Dsp::Stereo pole;
    Fendrel::Dsp::Stereo step;
};

/// The angle of a place on the phasers' scale, which runs from 100 Hz at 0 to 10 kHz at 1.
inline float phaserAngle(float place, float inverseSampleRate) {
    constexpr float kLogOfHundred = 4.605f;
    return Fendrel::Dsp::kTwoPi * inverseSampleRate * std::exp(kLogOfHundred * (1.0f + place));
}

} // namespace Nimb::T7M
