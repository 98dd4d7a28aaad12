/*
 * Lays out several chains of allpass delays in one shared ring, stage after stage, with the chains
 * interleaved frame by frame inside a stage. `prepare` must run before `setSize`, which moves the
 * read places but leaves the write places alone.
 */
#include "effects-library/reverbs/network/AllpassChains.h"

#include <algorithm>
#include <bit>

namespace Nimb::T7M {

void AllpassChains::prepare(float newSampleRate, int headroomFrames) {
    constexpr float kNominalRate = 48000.0f;
    sampleRate = newSampleRate;
    const float rateScale = sampleRate / kNominalRate;
    for (int chain = 0; chain < kChains; ++chain)
        longestDelays[chain] = 1 + static_cast<int>(nominalLengths[chain].back() * rateScale);

    const float fullScale = lengthLaw(1.0f, sampleRate);
    int usedFloats = 0;
    for (int stage = 0; stage < kStages; ++stage) {
        int longestFrames = 0;
        for (int chain = 0; chain < kChains; ++chain)
            longestFrames = std::max(longestFrames, delayFrames(chain, stage, fullScale));
        stages[stage].writePlace = usedFloats;
        // All chains get the room of the stage's longest delay, so with 4 chains, 100 frames and a
        // headroom of 64 a stage takes 4 * 165 = 660 floats.
        usedFloats += kChains * (longestFrames + headroomFrames + 1);
    }
    // A power of two, such as 8192 for 5000 floats, lets `indexMask` wrap places with a bitwise
    // and.
    ring.resize(static_cast<int>(std::bit_ceil(static_cast<unsigned>(usedFloats))));
    indexMask = ring.length() - 1;
    setSize(1.0f);
}

void AllpassChains::setSize(float size) {
    const float scale = lengthLaw(size, sampleRate);
    for (int stage = 0; stage < kStages; ++stage)
        for (int chain = 0; chain < kChains; ++chain)
            stages[stage].readPlaces[chain] =
                stages[stage].writePlace + kChains * delayFrames(chain, stage, scale) + chain;
}

void AllpassChains::setCoefficients(const Coefficients& shape, float scale) {
    for (int stage = 0; stage < kStages; ++stage)
        stages[stage].coefficient = shape[stage] * scale;
}

// The added 1 keeps a delay of at least one frame when the scaled length truncates to 0.
int AllpassChains::delayFrames(int chain, int stage, float scale) const {
    return std::min(longestDelays[chain], 1 + static_cast<int>(nominalLengths[chain][stage] * scale));
}

} // namespace Nimb::T7M
