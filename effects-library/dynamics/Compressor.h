// A stereo-linked compressor with three detectors, five knee shapes and a release that follows the programme.
#pragma once

#include "effects-library/blocks/Meters.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class Compressor final : public T7Effect {
public:
    enum Parameter {
        kMode,
        kKnee,
        kThreshold,
        kRatio,
        kAttack,
        kRelease,
        kLowSens,
        kHighSens,
        kOutput,
        kPunch,
        kAdapt,
        kAdaptRate,
        kParameterCount,
    };

    Compressor(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kTransferCurveQuery` or 13: the transfer curve. `kGainReductionQuery`: the gain reduction.
    kvData getData(int code) override;

    /// The position that shows `plain` in the parameter's unit (percent, dB, the ratio's N of N:1, seconds), so that
    /// an effect that embeds the compressor can set it in those units. The mode takes its step.
    static float positionOf(Parameter index, float plain);

    /// One frame for an effect that embeds the compressor: no side-chain tilt, and the output gain does not glide.
    void processStereoSample(float& left, float& right);
    /// One frame whose gain follows another signal, the key.
    void processStereoSampleKeyed(float& left, float& right, float keyLeft, float keyRight);

private:
    /// The gain that the detector's power calls for.
    class TransferCurve {
    public:
        static constexpr int kPoints = 17;

        void build(float knee, float ratio);
        /// `power` is scaled so that the curve's first point lies at 2.
        float gainAt(float power) const;

        /// The output levels for inputs from 18 dB below the threshold upwards, 3 dB apart.
        std::array<float, kPoints> outputDb{};

    private:
        /// One for each octave of power, running on beyond the curve's last point.
        std::array<float, 32> gains{};
    };

    /// Two shelves that make the detector more or less sensitive to lows and highs.
    struct SidechainTilt {
        struct State {
            float low = 0.0f;
            float high = 0.0f;
        };

        bool isActive() const;
        float process(float input, State& state) const;

        float lowCoefficient = 0.0f;
        float lowGain = 0.0f;
        float highCoefficient = 0.0f;
        float highGain = 0.0f;
        State left;
        State right;
    };

    /// Holds peaks of the power, and falls back towards a slow average of it.
    struct Detector {
        float process(float power);
        void reset() { level = adaptLevel = envelope = 0.0f; }

        float levelCoefficient = 0.0f;
        float punchCoefficient = 0.0f;
        float adaptAmount = 0.0f;
        float adaptRateCoefficient = 0.0f;
        float level = 0.0f;
        float adaptLevel = 0.0f;
        float envelope = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyMode(float value);
    float nextGain(float keyLeft, float keyRight);

    TransferCurve curve;
    SidechainTilt tilt;
    Detector detector;
    /// The detector hears the signal after the gain, as an optical cell does.
    bool opto = false;
    float thresholdScale = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float gain = 1.0f;
    RampedValue outputGain;
    GainHold gainMeter;
};

} // namespace Nimb::T7M
