#include "effects-library/reverbs/network/DecayBands.h"

namespace Nimb::T7M {
namespace {

/// Together with `mixBranches` it keeps the loop gain just below 1.
constexpr float kHighestFeedback = 0.7f;

/// Takes a band from no feedback at 0 to the highest at 1, whatever the main time.
float extraGain(float bandTime, float mainTime) {
    return (bandTime - 0.5f) * 2.0f * (bandTime > 0.5f ? 1.0f - mainTime : mainTime) * kHighestFeedback;
}

} // namespace

void DecayBands::setTimes(const DecayTimes& times) {
    broadGain = times.main * kHighestFeedback;
    lowGain = extraGain(times.low, times.main);
    highGain = extraGain(times.high, times.main);
}

void DecayBands::reset() {
    lowBand.reset();
    highBand.reset();
}

void DecayBands::endBlock() {
    lowBand.flushResidue();
    highBand.flushResidue();
}

} // namespace Nimb::T7M
