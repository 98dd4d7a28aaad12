#include "effects-library/reverbs/network/AllpassChains.h"

#include "effects-library/reverbs/network/NetworkLaws.h"

#include <bit>

namespace Nimb::T7M {

void AllpassChains::prepare(float sampleRate, int headroomFrames) {
    constexpr float kNominalRate = 48000.0f;
    rateScale = sampleRate / kNominalRate;

    int usedFloats = 0;
    for (int stage = 0; stage < kStages; ++stage) {
        int longestFrames = 0;
        for (int chain = 0; chain < kChains; ++chain)
            longestFrames = std::max(longestFrames, delayFrames(chain, stage, 1.0f));
        stages[stage].writePlace = usedFloats;
        usedFloats += kChains * (longestFrames + headroomFrames + 1);
    }
    ring.resize(static_cast<int>(std::bit_ceil(static_cast<unsigned>(usedFloats))));
    indexMask = ring.length() - 1;
    setSize(1.0f);
}

void AllpassChains::setSize(float size) {
    for (int stage = 0; stage < kStages; ++stage)
        for (int chain = 0; chain < kChains; ++chain)
            stages[stage].readPlaces[chain] =
                stages[stage].writePlace + kChains * delayFrames(chain, stage, size) + chain;
}

void AllpassChains::setCoefficients(const Coefficients& shape, float scale) {
    for (int stage = 0; stage < kStages; ++stage)
        stages[stage].coefficient = shape[stage] * scale;
}

int AllpassChains::delayFrames(int chain, int stage, float size) const {
    return 1 + static_cast<int>(nominalLengths[chain][stage] * (lengthScale(size) * rateScale));
}

} // namespace Nimb::T7M
