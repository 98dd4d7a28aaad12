// The compressor of the animated reverb: a limiter at full scale, into which the depth drives the signal.
#pragma once

#include "effects-library/dynamics/Compressor.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::AnimatedReverbSections {

class Dynamics {
public:
    enum class Routing { mix, sidechain, reverb };

    Dynamics(kvDSP_Parent* parent, const T7HostInfo* host) : limiter(parent, host) {}

    void prepare(const T7HostInfo* host);
    void snap() { makeUp.snap(); }
    void idle() { limiter.idle(); }

    /// The values are 0..1, and take the limiter's attack from about 25 us to 16 ms, its release from about 160 ms
    /// to 2.5 s.
    void setAttack(float attack) { limiter.setParameter(Compressor::kAttack, 0.7f * attack + 0.1f); }
    void setRelease(float release) { limiter.setParameter(Compressor::kRelease, 0.4f * release + 0.4f); }
    void configure(Routing newRouting, float depth);
    Routing getRouting() const { return routing; }

    void compress(StereoSpan signal, float rampFactor);
    /// Turns `signal` down while the key sounds.
    void duck(StereoSpan signal, const float* keyLeft, const float* keyRight, float rampFactor);

private:
    /// The gain that holds the made-up signal below full scale.
    float rideLevel(float peak);

    Compressor limiter;
    Routing routing = Routing::mix;
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    RampedValue makeUp;
    float riderAttack = 0.0f;
    float riderRelease = 0.0f;
    float riderEnvelope = 0.0f;
};

} // namespace Nimb::T7M::AnimatedReverbSections
