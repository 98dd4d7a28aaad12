// The feedback gain of four branches of a network, which sets how long lows, mids and highs ring.
#pragma once

#include "effects-library/reverbs/network/FirstOrderFilter.h"

namespace Nimb::T7M {

using Fendrel::Dsp::Quad;

/// All are 0..1. At 0.5 an outer band rings as long as the middle one.
struct DecayTimes {
    float main = 0.5f;
    float low = 0.5f;
    float high = 0.5f;
};

class DecayBands {
public:
    void setTimes(const DecayTimes& times);
    /// Both take a fraction of half the sample rate.
    void setLowCrossover(float corner) { lowBand.setCorner(corner); }
    void setHighCrossover(float corner) { highBand.setCorner(corner); }
    void reset();

    Quad process(Quad input) {
        return lowGain * lowBand.process(input) + broadGain * input + highGain * highBand.process(input);
    }
    void endBlock();

private:
    FirstOrderFilter<Quad, FirstOrderResponse::lowpass> lowBand;
    FirstOrderFilter<Quad, FirstOrderResponse::highpass> highBand;
    Quad broadGain;
    /// What the outer bands get on top of `broadGain`.
    Quad lowGain;
    Quad highGain;
};

/// Turns the outputs of four branches into their next inputs. It raises the level by the root of 2.
inline Quad mixBranches(const std::array<float, 4>& outputs) {
    return {outputs[0] - outputs[1], outputs[2] - outputs[3], -outputs[2] - outputs[3], outputs[0] + outputs[1]};
}

} // namespace Nimb::T7M
