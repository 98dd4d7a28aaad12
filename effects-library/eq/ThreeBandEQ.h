// A low shelf, a bell and a high shelf, whose coefficients glide.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class ThreeBandEQ final : public T7Effect {
public:
    enum Parameter {
        kLowGain,
        kLowFreq,
        kMidGain,
        kMidFreq,
        kMidQ,
        kHighGain,
        kHighFreq,
        kOutput,
        kMonoMode,
        kParameterCount
    };

    /// Sets the number of curve points, 2 to 512, as a command, and answers it as a query.
    static constexpr int kCurvePointsCode = 9;
    /// Answers a sketch of the response in dB, in one value less than there are curve points.
    static constexpr int kCurveQuery = 10;
    /// Answers the first and the last curve position of each band's range.
    static constexpr int kMarkersQuery = 11;

    ThreeBandEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    bool handleCommand(int code, const void* data, int size) override;
    kvData getData(int code) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;
    static constexpr int kMaxCurvePoints = 512;

    /// Each filter is fed the sum of two frames, which gives it a zero at the Nyquist frequency.
    struct State {
        Stereo previousInput;
        Stereo midBand;
        Stereo midLow;
        Stereo previousMid;
        Stereo lowShelf;
        Stereo highShelf;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyLowShelf();
    void applyMid();
    void applyHighShelf();
    /// Calls `function` with all the gliding values.
    auto withRamps(auto function) {
        return function(lowCoefficient, lowGain, midCoefficient, midGain, midDamping, highCoefficient, highGain,
                        outputGain);
    }
    template <bool Gliding>
    static Stereo filterMid(State& state, Stereo input, float coefficient, float damping, float gain);
    static Stereo filterShelves(State& state, Stereo input, float lowGain, float lowCoefficient, float highGain,
                                float highCoefficient);
    /// The block's frames, with the state and the values in locals: the outputs could alias members, so that the
    /// compiler would otherwise load and store them at every frame. In mono the left side alone is filtered, and the
    /// right side's filters wait until stereo comes back.
    template <bool Gliding, bool MidActive, bool Mono>
    void processFrames(const StereoBlock& block);
    void drawCurve();

    bool mono = false;
    /// Whether the last block processed glided. It holds an ended tail for the next block, also when the glides
    /// arrived during the last one.
    bool glidedInLastBlock = false;
    /// Whether every value stood at its target, with no step, after the last block, and no target has been written
    /// since. The steps then stay 0 and need not be worked out again.
    bool rampsSettled = false;
    RampedValue lowCoefficient;
    RampedValue lowGain;
    RampedValue midCoefficient;
    RampedValue midGain;
    RampedValue midDamping;
    RampedValue highCoefficient;
    RampedValue highGain;
    RampedValue outputGain;
    State state;

    int curvePoints = kMaxCurvePoints;
    std::array<float, kMaxCurvePoints> curveDb{};
    std::array<int, 6> markers{};
};

} // namespace Nimb::T7M
