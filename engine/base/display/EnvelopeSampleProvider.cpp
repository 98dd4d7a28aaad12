/*
 * Draws an envelope as a curve over positions 0 to 1. `notifyChanged` turns the stage times into
 * cached boundaries, and `getSample` finds the stage a point falls in and shapes it between two
 * levels. Levels and shapes are asked for at each sample, but new times show only after
 * `notifyChanged`.
 */
#include "engine/base/display/EnvelopeSampleProvider.h"

#include <algorithm>

namespace Fendrel {
namespace {

/// A sustain without a time is drawn as this share of the other stages and one second more.
constexpr float kOpenSustainShare = 0.2f;

} // namespace

EnvelopeSampleProvider::EnvelopeSampleProvider(int numPoints)
    : numSamples(static_cast<std::uint64_t>(std::max(numPoints, 0))) {}

void EnvelopeSampleProvider::notifyChanged() {
    const StageTimes times = getStageTimes();
    const float untilDecay = times.delay + times.attack + times.hold;
    const float untilSustain = untilDecay + times.decay;
    const float moving = untilSustain + times.release;
    // A negative sustain time means an open one. With 1 s attack, 1 s decay, 2 s release and no
    // delay or hold, `moving` is 4, the sustain gets (4 + 1) * 0.2 = 1 and the total is 5, so the
    // release starts at 0.6.
    const float total = moving + (times.sustain >= 0.0f ? times.sustain : (moving + 1.0f) * kOpenSustainShare);

    // An envelope that takes no time is drawn as one that never begins.
    const auto fractionOf = [total](float seconds) { return total > 0.0f ? seconds / total : 1.0f; };
    attackStart = fractionOf(times.delay);
    attackEnd = fractionOf(times.delay + times.attack);
    holdEnd = fractionOf(untilDecay);
    decayEnd = fractionOf(untilSustain);
    releaseStart = fractionOf(total - times.release);
}

float EnvelopeSampleProvider::getSample(std::uint64_t index) const {
    if (index >= numSamples)
        return 0.0f;
    // Treating index 0 apart avoids 0 / 0 when there is a single point.
    const float x = index == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(numSamples - 1);
    const auto along = [&](Stage stage, float left, float right, float from, float to) {
        // A stage without length gives its end level instead of dividing by zero. This happens at
        // x = 1 when there is no release.
        return right > left ? from + (to - from) * shapeStage(stage, (x - left) / (right - left)) : to;
    };

    if (x < attackStart)
        return 0.0f;
    if (x < attackEnd)
        return along(Stage::Attack, attackStart, attackEnd, 0.0f, 1.0f);
    if (x < holdEnd)
        return along(Stage::Hold, attackEnd, holdEnd, 1.0f, getPeakLevel());
    if (x < decayEnd)
        return along(Stage::Decay, holdEnd, decayEnd, getPeakLevel(), getSustainLevel());
    if (x < releaseStart)
        return getSustainLevel();
    return along(Stage::Release, releaseStart, 1.0f, getSustainLevel(), 0.0f);
}

} // namespace Fendrel
