// A stereo-linked peak compressor that works in octaves of level, with a quadratic knee and a dry/wet mix.
#pragma once

#include "effects-library/dynamics/LoudnessMeters.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class Dyn3Compressor final : public T7Effect {
public:
    enum Parameter { kThreshold, kRatio, kKnee, kAttack, kRelease, kOutput, kMix, kParameterCount };

    Dyn3Compressor(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// The peak and RMS meters, and `kGainReductionQuery`.
    kvData getData(int code) override;

private:
    /// Levels and gains are base-2 logarithms. Both pieces take the level's distance from the upper end of the knee.
    struct GainCurve {
        /// One quadratic piece of the gain in log2 units: ((quadratic x + linear) x + constant).
        using Piece = std::array<float, 3>;
        static GainCurve design(double threshold, double kneeWidth, double ratio);
        void approach(const GainCurve& target, float share);
        /// The linear gain.
        float gainAt(float level) const;

        float kneeLow = 0.0f;
        float kneeSpan = 0.0f;
        Piece below{};
        Piece knee{};
        Piece above{};
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float detectorCoefficient(float seconds) const;
    void smoothSettings();
    float nextGain(float peak);

    float thresholdLog2 = 0.0f;
    float kneeWidth = 0.0f;
    float ratio = 1.0f;
    GainCurve targetCurve;
    GainCurve curve;
    RampedValue makeUp;
    RampedValue mix;
    int framesToSmoothing = 1;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    LoudnessMeters meters;
    GainHold gainMeter;
};

} // namespace Nimb::T7M
