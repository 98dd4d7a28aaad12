/*
 * Each output is the sum of both inputs, weighted by four ramped gains. A parameter write
 * recomputes the target pair of the one input it belongs to, and processBlock moves the current
 * gains towards the targets, so a polarity flip passes through zero instead of jumping. Preparing
 * jumps straight to the targets.
 */
#include "effects-library/modulation/stereo-tools/StereoPanTrim.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kSignType("+|-");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LevelL", .name = "Left Level", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "PanL", .name = "Left Pan", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "PhaseLL", .name = "L>L Phase", .type = &kSignType, .defaultValue = 0.0f},
    {.id = "PhaseLR", .name = "L>R Phase", .type = &kSignType, .defaultValue = 0.0f},
    {.id = "LevelR", .name = "Right Level", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "PanR", .name = "Right Pan", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "PhaseRL", .name = "R>L Phase", .type = &kSignType, .defaultValue = 0.0f},
    {.id = "PhaseRR", .name = "R>R Phase", .type = &kSignType, .defaultValue = 0.0f},
};
// Only the count is checked. The rows must also keep the order of the enum, because the code finds
// them by index.
static_assert(std::size(kParameters) == StereoPanTrim::kParameterCount);

} // namespace

StereoPanTrim::StereoPanTrim(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void StereoPanTrim::prepare() {
    // The targets written here hold an ended tail for the first block, as any later write does.
    reapplyParameters();
    snapRamps(left.toLeft, left.toRight, right.toLeft, right.toRight);
    rampedInLastBlock = false;
}

void StereoPanTrim::applyParameter(int index, float /*value*/) {
    // Writing a target, even the one already reached, holds the tail for a block.
    armRamps();
    // The right input's four rows repeat the left's in the same order, so adding kLevelR turns a
    // left row into its counterpart. A write to kPhaseRL (6) reads kPhaseLL as 2 + 4 = 6.
    const bool isLeft = index < kLevelR;
    const auto setting = [&](Parameter leftRow) { return getParameter(leftRow + (isLeft ? 0 : int{kLevelR})); };
    // A level of 0.5 gives 4 * 0.25 = 1, and a level of 1 gives 4.
    const float gain = 4.0f * setting(kLevelL) * setting(kLevelL);
    Sends& sends = isLeft ? left : right;
    sends.toLeft.target = (1.0f - setting(kPanL)) * (setting(kPhaseLL) < 0.5f ? gain : -gain);
    sends.toRight.target = setting(kPanL) * (setting(kPhaseLR) < 0.5f ? gain : -gain);
}

void StereoPanTrim::processBlock(const StereoBlock& block) {
    const bool held = rampsHoldTail(rampedInLastBlock);
    if (tailHasEnded(block) && !held)
        return;

    const bool ramping = beginRamps(left.toLeft, left.toRight, right.toLeft, right.toRight);
    rampedInLastBlock = ramping;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(left.toLeft, left.toRight, right.toLeft, right.toRight);
        // Both inputs are read before either output is written, so the frame also comes out right
        // when the buffers are shared.
        const float inLeft = block.inLeft[frame];
        const float inRight = block.inRight[frame];
        block.outLeft[frame] = inLeft * left.toLeft.current + inRight * right.toLeft.current;
        block.outRight[frame] = inLeft * left.toRight.current + inRight * right.toRight.current;
    }
}

} // namespace Nimb::T7M
