// A stereo equaliser with two cuts, two bands that are shelves or bells, two bells and an output gain.
#pragma once

#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/filters/EqualizerBand.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class ParametricEQ final : public T7Effect {
public:
    enum Parameter {
        kLowCutFreq,
        kLowCutType,
        kLowCutIn,
        kLowFreq,
        kLowGain,
        kLowQ,
        kLowType,
        kLowIn,
        kLowMidFreq,
        kLowMidGain,
        kLowMidQ,
        kLowMidIn,
        kHighMidFreq,
        kHighMidGain,
        kHighMidQ,
        kHighMidIn,
        kHighFreq,
        kHighGain,
        kHighQ,
        kHighType,
        kHighIn,
        kHighCutFreq,
        kHighCutType,
        kHighCutIn,
        kOutput,
        kParameterCount,
    };

    /// The position of a band's or a cut's switch at "Off", for an effect that embeds the equaliser.
    static constexpr float kSwitchOff = 0.0f;

    /// Sets the number of curve points, 1 to 512, as a command, and answers it as a query.
    static constexpr int kCurvePointsCode = 26;
    /// Answers the bands' response in dB from 20 Hz upwards, in one value less than there are curve points.
    static constexpr int kCurveQuery = 27;
    /// Leaves only the low, low mid and high bands running, and lets the middle one reach 16 kHz.
    static constexpr int kThreeBandCommand = 1089;

    ParametricEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    bool handleCommand(int code, const void* data, int size) override;
    /// The codes above and the output peak meters.
    kvData getData(int code) override;

private:
    using BandType = kvEqualizerBand::Type;
    enum Band { kLowCut1, kLowCut2, kLow, kLowMid, kHighMid, kHigh, kHighCut1, kHighCut2, kBandCount };
    static constexpr int kMaxCurvePoints = 512;

    /// A gain that fades to a new value as the bands do.
    class GainStage {
    public:
        void prepare(float sampleRate);
        void setGain(float gainDb);
        void snap() { gain = target; }
        void process(const StereoBlock& block);
        bool isSettled() const { return fade.hasEnded() && gain == target; }

    private:
        FadeCurve fade;
        float target = 1.0f;
        /// During a fade, where it ends.
        float gain = 1.0f;
        float fadeSpan = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float plainValue(int index) const;
    /// These three take the row of the band's frequency. Its other parameters follow that row.
    void applyCut(Band firstBand, Parameter frequencyRow, BandType firstOrder, BandType secondOrder);
    void applyOuterBand(Band band, Parameter frequencyRow, BandType shelf, int changedRow);
    void tuneBand(Band band, Parameter frequencyRow, BandType type, int switchRow);
    bool runs(int band) const { return !threeBandMode || band == kLow || band == kLowMid || band == kHigh; }
    bool isSettled() const;
    void drawCurve();

    GainStage outputStage;
    std::array<kvEqualizerBand, kBandCount> bands;
    bool threeBandMode = false;
    int curvePoints = kMaxCurvePoints;
    std::array<float, kMaxCurvePoints> curveDb{};
    /// Peaks are tracked only once somebody has asked for them.
    bool metersActive = false;
    StereoPeakHold peaks;
};

} // namespace Nimb::T7M
