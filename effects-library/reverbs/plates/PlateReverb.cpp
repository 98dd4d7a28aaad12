#include "effects-library/reverbs/plates/PlateReverb.h"

#include "effects-library/reverbs/plates/PlateParameters.h"

namespace Nimb::T7M {
namespace {

/// The order of `kPlateOutputRows`. Each plate reads the width itself.
enum OutputRow { kSpeedRow, kAmountRow, kWidthRow, kMixRow, kOutputRowCount };
static_assert(std::size(kPlateOutputRows) == kOutputRowCount);
static_assert(std::size(kPlateNetworkRows) == PlateReverb::kNetworkParameterCount);

/// Full Modulation Amount swings the tank's allpasses by half their length.
constexpr float kMostDepth = 0.5f;

} // namespace

const kvParameterTypeFloat kPlatePreDelayType(0.0f, 250.0f, "ms", "%.0f");
const kvParameterTypeSquared kPlateSpeedType(0.01f, 10.0f, "Hz", "%.2f");
const kvParameterTypeString kPlateLayerModeType("Once|Infinite");

void PlateReverb::prepare() {
    plate.prepare(sampleRate);
    reapplyParameters();
    snapRamps(depth, mix);
    disarmRamps();
    rampedInLastBlock = false;
}

void PlateReverb::applyParameter(int index, float value) {
    switch (index) {
    case kPreDelay:
        return plate.setPreDelay(value);
    case kPreLowCut:
        return plate.setInputLowCut(kvTypeFreqLow.toPlain(value));
    case kPreHighCut:
        return plate.setInputHighCut(kvTypeFreqHigh.toPlain(value));
    case kDiffusion:
        return plate.setDiffusion(value);
    case kDecay:
        return plate.setDecay(value);
    case kDampingLowCut:
        return plate.setDampingLowCut(kvTypeFreqLow.toPlain(value));
    case kDampingHighCut:
        return plate.setDampingHighCut(kvTypeFreqHigh.toPlain(value));
    }

    switch (index - firstOutputRow) {
    case kSpeedRow:
        // Half the rate that is shown. Existing presets owe their sound to that.
        plate.setModulationRate(0.5f * kPlateSpeedType.toPlain(value));
        break;
    case kAmountRow:
        // Writing a target, even the one already reached, holds the tail for a block.
        armRamps();
        depth.target = kMostDepth * value;
        break;
    case kMixRow:
        armRamps();
        mix.target = value;
        break;
    }
}

bool PlateReverb::beginBlock(const StereoBlock& block) {
    // The block in which a ramp arrives still counts as ramping.
    if (tailHasEnded(block, rampsHoldTail(rampedInLastBlock)))
        return false;
    // A moving depth bends the pitch, so it takes twice as long.
    const bool depthMoves = depth.beginBlock(0.5f * rampFactor);
    const bool mixMoves = mix.beginBlock(rampFactor);
    rampedInLastBlock = depthMoves || mixMoves;
    return true;
}

} // namespace Nimb::T7M
