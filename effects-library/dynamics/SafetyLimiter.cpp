#include "effects-library/dynamics/SafetyLimiter.h"

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kAttackType(0.00001f, 1.0f, "s");
const kvParameterTypeExp kReleaseType(0.001f, 10.0f, "s");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.5f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.75f},
};
static_assert(std::size(kParameters) == SafetyLimiter::kParameterCount);

/// Added to the left side, it keeps the envelope out of the denormal range.
constexpr float kEnvelopeFloor = 0.01f;
/// Below 1, so that the release ends.
constexpr float kRestingLevel = 0.99f;

} // namespace

SafetyLimiter::SafetyLimiter(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void SafetyLimiter::prepare() {
    envelope.resize(host->maxBlockSize);
    level = 0.0f;
    reapplyParameters();
}

void SafetyLimiter::applyParameter(int index, float value) {
    if (index == kAttack)
        attackRetention =
            value < kInstantAttackBelow ? 0.0f : std::exp(-1.0f / (kAttackType.toPlain(value) * sampleRate));
    else
        releaseCoefficient = coefficientForTime(kReleaseType.toPlain(value), sampleRate);
}

void SafetyLimiter::spreadPeaksBackwards(const StereoBlock& block) {
    float peak = 0.0f;
    for (int frame = block.frames - 1; frame >= 0; --frame) {
        const float magnitude =
            std::max(std::abs(block.inLeft[frame]) + kEnvelopeFloor, std::abs(block.inRight[frame]));
        envelope[frame] = peak = std::max(magnitude, peak * attackRetention);
    }
}

void SafetyLimiter::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        level = 0.0f;
        return;
    }

    spreadPeaksBackwards(block);
    for (int frame = 0; frame < block.frames; ++frame) {
        if (envelope[frame] > level)
            level = envelope[frame];
        else
            level += (kRestingLevel - level) * releaseCoefficient;
        // A fast release can take the level below a frame that is still loud. That frame alone is held at full
        // scale.
        const float divisor = std::max({level, 1.0f, std::abs(block.inLeft[frame]), std::abs(block.inRight[frame])});
        block.outLeft[frame] = block.inLeft[frame] / divisor;
        block.outRight[frame] = block.inRight[frame] / divisor;
    }
}

} // namespace Nimb::T7M
