/*
 * Sets up and drives the shared echo loop for a long line with two ways of changing sides.
 * Parameters become tap positions, filter cut-offs and level targets, and each change asks the
 * line for a crossfade, during which the levels move too. A block first honours a pending clear,
 * then returns if the tail has ended, and otherwise renders with the variant that fits the mode
 * and the fade.
 */
#include "effects-library/delays/echoes/VacuumDelay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/delays/DelayTimeType.h"
#include "effects-library/delays/echoes/AllSoundOff.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>
#include <utility>

namespace Nimb::T7M {
namespace {

constexpr float kLineSeconds = 12.0f;
constexpr float kLargestFeedback = 0.98f;
/// Low Cut runs from 20 Hz to 1 kHz and High Cut from 1 to 20 kHz, each by equal ratios; the top of High Cut opens it.
constexpr float kLowestLowCutHz = 20.0f;
constexpr float kHighestLowCutHz = 1000.0f;
constexpr float kLowestHighCutHz = 1000.0f;
constexpr float kHighestHighCutHz = 20000.0f;
constexpr float kHighCutOpenAbove = 0.99f;

const kvParameterTypeDelayTime kFreeTimeType(kLineSeconds * 1000.0f, 0.5f);

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .name = "Ping-Pong", .type = &kvTypeOnOff, .defaultValue = 1.0f, .description = ""},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f, .description = ""},
    {.id = "Time",
     .name = "Delay",
     .type = &kvTypeFineDelayDivision,
     .defaultValue = 0.44f,
     .description = "",
     .dynamicType = true},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.4f, .description = ""},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypePercent, .defaultValue = 0.1f, .description = ""},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypePercent, .defaultValue = 0.7f, .description = ""},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.0f, .description = ""},
};
static_assert(std::size(kParameters) == VacuumDelay::kParameterCount);

} // namespace

VacuumDelay::VacuumDelay(kvDSP_Parent* parent, const T7HostInfo* host) : EchoEffect(parent, host) {
    declareParameters(kParameters);
}

// The line is sized before the parameters are reapplied, since the taps are fitted to it. Snapping
// comes after, so that the first block starts at the new taps and levels rather than fading to
// them. Only the write gain starts from zero.
void VacuumDelay::prepare() {
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    tailLength = line.frames();
    clearRequested = false;
    filter.reset();
    reapplyParameters();
    line.snap();
    snapRamps(feedbackLeft, feedbackRight, narrowing, dry, wet);
    writeGain.current = 0.0f;
}

void VacuumDelay::applyParameter(int index, float value) {
    switch (index) {
    case kPingPong:
        // The flag is the inverse of the parameter: Ping-Pong on means a line that is not crossed.
        line.crossed = value <= 0.5f;
        // Crossed repeats are heard as they are. Ping-pong mode narrows them only while it comes on, opening the image
        // from mono.
        narrowing.target = line.crossed ? 0.5f : 0.0f;
        // The left tap depends on the flag just set.
        updateTaps();
        break;
    case kSync:
        synced = value >= 0.5f;
        setParameterType(kTime, typeForSync(synced, kvTypeFineDelayDivision, kFreeTimeType));
        updateTaps();
        break;
    case kTime:
        updateTaps();
        break;
    case kFeedback:
        // Rises fast at first: a Feedback of 0.4 gives (1 - 0.36) * 0.98, about 0.63.
        feedbackLeft.target = feedbackRight.target = (1.0f - (1.0f - value) * (1.0f - value)) * kLargestFeedback;
        break;
    case kLowCut:
        // Half way up this gives 20 * sqrt(50), about 141 Hz.
        filter.setLowCutHz(kLowestLowCutHz * std::pow(kHighestLowCutHz / kLowestLowCutHz, value), inverseSampleRate);
        break;
    case kHighCut:
        // At the default of 0.7 the cut-off is 1000 * 20^0.7, about 8.1 kHz.
        if (value > kHighCutOpenAbove)
            filter.openHighCut();
        else
            filter.setHighCutHz(kLowestHighCutHz * std::pow(kHighestHighCutHz / kLowestHighCutHz, value),
                                inverseSampleRate);
        break;
    case kMix:
        // The two gains add up to one: a Mix of 0.5 gives 0.25 wet and 0.75 dry.
        wet.target = value * value;
        dry.target = 1.0f - wet.target;
        break;
    }
    // Needed for plain level changes as well, because `render` advances these ramps only in its
    // fading variant.
    line.requestFade();
}

bool VacuumDelay::handleCommand(int code, const void*, int) {
    clearRequested |= code == kClearCommand;
    return code == kClearCommand;
}

bool VacuumDelay::handleMidiMessage(const std::uint8_t* threeBytes) {
    // The filter and the tail counter are reset at once, while the line waits for the next block.
    // The clear command, by contrast, leaves the filter's state alone.
    if (isAllSoundOff(threeBytes)) {
        filter.reset();
        tailCounter = 0;
        clearRequested = true;
    }
    return true;
}

void VacuumDelay::updateTaps() {
    // The time shown is one hop. In ping-pong mode the line must hold two, there and back.
    const float value = getParameter(kTime);
    // A free time of 500 ms at 48 kHz asks for taps at 48000 and 24000 frames. The doubling comes
    // before the fit, so it is the round trip that is fitted to the line.
    const float roundTripFrames = synced ? line.fit(2.0 * samplesPerBeat() * kvTypeFineDelayDivision.beats(value))
                                         : 2.0f * kFreeTimeType.milliseconds(value) * 0.001f * sampleRate;
    line.target = line.straightTaps(roundTripFrames, 0.5f * roundTripFrames);
    // Crossed channels each carry their own repeats, so both take the same tap.
    if (line.crossed)
        line.target.left = line.target.right;
}

void VacuumDelay::processBlock(const StereoBlock& block) {
    if (std::exchange(clearRequested, false))
        line.clear();
    const bool fading = line.isFading();
    if (tailHasEnded(block, fading))
        return;

    // The write gain is ramped in every rendered block, not just in fades, since its rise after
    // `prepare` has no crossfade to carry it.
    beginRamps(writeGain);
    // The right feedback has no step: it takes its target at the end of each block.
    if (fading)
        line.beginFadeBlock(rampFactor, block.frames, feedbackLeft, narrowing, dry, wet);
    NoDynamics none;
    // Ping-pong selects the mono line and the narrowing together. In crossed mode the narrowing is
    // bypassed, so its target of 0.5 does not make the echo mono.
    runKernel(!line.crossed, fading,
              [&](auto pingPong, auto moving) { render<pingPong, moving>(block, none, {.narrowsEcho = pingPong}); });
    feedbackRight.snap();
    line.endFadeBlock(feedbackLeft, narrowing, dry, wet);
    watchOutput(block);
}

} // namespace Nimb::T7M
