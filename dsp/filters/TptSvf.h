// A zero-delay-feedback state-variable filter whose low-pass output is held within -1..1. It belongs to one thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "dsp/maths/VSimd.h"

namespace Fendrel::Dsp {

template <typename Sample>
class TptSvf {
public:
    struct Outputs {
        Sample lp, bp, hp;
    };

    /// The weights of `processMixed`.
    float lpGain = 1.0f;
    float bpGain = 0.0f;
    float hpGain = 0.0f;

    TptSvf() { setCutoff(0.1f); }

    /// `cutoffRatio` is a share of the sample rate. Only a change costs a tangent.
    void setCutoff(float cutoffRatio) {
        const float limited = clampTo(cutoffRatio, 0.0f, kMaxCutoffRatio);
        if (limited != cutoffCache) {
            cutoffCache = limited;
            warped = std::tan(kPi * limited);
            updateCoefficients();
        }
    }

    /// From 0 (a damping of 1) to 1 (none).
    void setResonance(float resonance) {
        if (resonance != resonanceCache) {
            resonanceCache = resonance;
            const float square = (1.0f - resonance) * (1.0f - resonance);
            damping = square * square;
            updateCoefficients();
        }
    }

    void reset() { s1 = s2 = Sample{}; }

    /// False once a sample that was not finite has reached the memory, which then holds it for good.
    bool isFinite() const { return Dsp::isFinite(s1) && Dsp::isFinite(s2); }

    Outputs tick(Sample input) {
        const Sample lp = hardClip(((warped * input + s1) * a3 + s2) * a2);
        const Sample rest = input - lp;
        const Sample bp = (rest * warped + s1) * a1;
        const Sample hp = rest - damping * bp;
        s1 = hp * warped + bp;
        s2 = bp * warped + lp;
        return {lp, bp, hp};
    }

    Sample processMixed(Sample input) {
        const auto [lp, bp, hp] = tick(input);
        return lp * lpGain + bp * bpGain + hp * hpGain;
    }

private:
    void updateCoefficients() {
        a1 = 1.0f / (warped * damping + 1.0f);
        a3 = a1 * warped;
        a2 = 1.0f / (a3 * warped + 1.0f);
    }

    Sample s1{};
    Sample s2{};
    float warped = 0.0f;
    float damping = 1.0f;
    float a1 = 1.0f;
    float a2 = 1.0f;
    float a3 = 0.0f;
    float cutoffCache = -1.0f;
    // No resonance applied yet: the damping stays 1 until the first one arrives.
    float resonanceCache = -1.0f;
};

} // namespace Fendrel::Dsp
