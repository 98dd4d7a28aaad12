/*
 * Colours a stereo signal with a chain of biquads tuned from a timbre profile, at a strength that
 * glides and can wander around its setting. Parameter changes leave targets and requests behind,
 * which `processBlock` acts on frame by frame: it moves the depth, advances the fade that hides a
 * change of profile, then blends the filtered signal with its input. `dryMix` links these steps,
 * since the depth stands still while a fade runs. `prepare` has to come first, as it starts the
 * timers and tunes the chain.
 */
#include "effects-library/distortion/lofi/profiled/ProfiledEQ.h"

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/distortion/lofi/profiled/TimbreProfiles.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

std::string profileNames() {
    std::string names;
    for (const TimbreProfile& profile : kTimbreProfiles)
        names.append(names.empty() ? "" : "|").append(profile.name);
    return names;
}

const kvParameterTypeString kProfileType(profileNames());

// The rows stand in the order of the `Parameter` enum, whose values `applyParameter` switches on.
// The assertion below catches a differing count, not a differing order.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "EQDepth", .name = "Timbre Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "EQVary", .name = "Timbre Vary", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "EQProfile", .name = "Timbre Profile", .type = &kProfileType, .defaultValue = 0.0f},
    {.id = "EQDepthOffset", .name = "Timbre Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == ProfiledEQ::kParameterCount);
constexpr int kPrimaryParameters = 3;

constexpr float kNeutralHighpassHz = 10.0f;
constexpr float kLowestHighpassHz = 40.0f;
constexpr float kSwitchStep = 0.001f;
constexpr float kDepthArrivalDistance = 1e-4f;
/// Every 0.3 s Vary draws a new depth, at full up to 60% of the setting either way.
constexpr double kDriftSeconds = 0.3;
constexpr float kMostVary = 0.6f;

void tuneBand(kvBiquad& filter, const TimbreProfile::Band& band, float amount, float sampleRate, bool loadNow) {
    // The root halves the decibels: a 12 dB band at an amount of 0.5 hands the filter the
    // amplitude of 3 dB.
    const float amplitude = std::sqrt(decibelsOverTwentyToLevel(amount * band.gainDb));
    switch (band.shape) {
    case TimbreProfile::Shape::peak:
        filter.setPeak(band.frequencyHz, amplitude, band.q, 1.0f, sampleRate, loadNow);
        break;
    case TimbreProfile::Shape::lowShelf:
        filter.setLowShelf(band.frequencyHz, amplitude, band.q, 1.0f, sampleRate, loadNow);
        break;
    case TimbreProfile::Shape::highShelf:
        filter.setHighShelf(band.frequencyHz, amplitude, band.q, 1.0f, sampleRate, loadNow);
        break;
    }
}

} // namespace

void ProfiledEQ::FilterChain::tune(const TimbreProfile& profile, float depth, float sampleRate, bool loadNow) {
    const float rest = 1.0f - depth;
    // Rises fastest at low depths: a depth of 0.5 already gives an amount of 0.75.
    const float amount = 1.0f - rest * rest;
    // Which slot a filter takes depends on the profile alone, never on the depth, so a retune
    // without `loadNow` meets the same kind of filter in each slot. Two high-passes, four bands
    // and two low-passes just fill the array.
    filterCount = 0;
    for (const float fullHz : profile.highpassHz) {
        if (fullHz <= TimbreProfile::kNoHighpassHz)
            continue;
        const float hz = blend(kNeutralHighpassHz, fullHz, amount);
        // Between 10 and 40 Hz the filter stays at 40 Hz and its share fades instead: 25 Hz gives
        // a mix of 0.5.
        highpassMixes[filterCount] = clampUnit((hz - kNeutralHighpassHz) / (kLowestHighpassHz - kNeutralHighpassHz));
        filters[filterCount++].setHighpass(std::max(hz, kLowestHighpassHz), 1.0f, 1.0f, sampleRate, loadNow);
    }
    highpassCount = filterCount;
    for (const TimbreProfile::Band& band : profile.bands) {
        if (band.gainDb != 0.0f)
            tuneBand(filters[filterCount++], band, amount, sampleRate, loadNow);
    }
    for (const float fullHz : profile.lowpassHz) {
        if (fullHz >= TimbreProfile::kNoLowpassHz)
            continue;
        const float hz = blend(TimbreProfile::kNoLowpassHz, fullHz, amount);
        filters[filterCount++].setLowpass(hz, 1.0f, 1.0f, sampleRate, loadNow);
    }
    outputGain = decibelsOverTwentyToLevel(amount * profile.outputDb);
}

inline Stereo ProfiledEQ::FilterChain::process(Stereo input) {
    float left = input.left();
    float right = input.right();
    for (std::size_t index = 0; index < highpassCount; ++index) {
        float highsLeft = 0.0f;
        float highsRight = 0.0f;
        filters[index].processStereo(left, right, highsLeft, highsRight);
        left = weighedBlend(left, highsLeft, highpassMixes[index]);
        right = weighedBlend(right, highsRight, highpassMixes[index]);
    }
    for (std::size_t index = highpassCount; index < filterCount; ++index)
        filters[index].processStereo(left, right, left, right);
    return Stereo(left, right) * outputGain;
}

ProfiledEQ::ProfiledEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void ProfiledEQ::prepare() {
    drift.start(kDriftSeconds, sampleRate);
    glideTick.start(kControlPeriodSeconds, sampleRate);
    // The coefficient covers one tick, not one frame, because the depth glides only when
    // `glideTick` fires.
    glideCoefficient = onePoleCoefficientOverRate(0.5f * static_cast<float>(glideTick.period));
    reapplyParameters();
    // The parameters have just set the target and the requested profile, so the chain starts tuned
    // to both with no glide or fade.
    depth.snap();
    loadRequestedProfile();
    dryMix = dryMixStep = 0.0f;
}

void ProfiledEQ::applyParameter(int index, float value) {
    switch (index) {
    case kDepth:
        // `depthSetting` keeps the centre that the drift draws around, while the target wanders.
        depthSetting = depth.target = value * getParameter(kDepthOffset);
        break;
    case kVary:
        varyAmount = kMostVary * value;
        break;
    case kProfile:
        requestedProfile = kProfileType.toStep(value);
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    }
}

void ProfiledEQ::loadRequestedProfile() {
    activeProfile = requestedProfile;
    chain.tune(kTimbreProfiles[activeProfile], depth.current, sampleRate, true);
}

void ProfiledEQ::skipSilence() {
    depth.target = depthSetting;
    if (depth.isMoving() || requestedProfile != activeProfile) {
        // Nothing is heard here, so the depth and the profile may jump. This also completes a
        // switch that was cut short.
        depth.snap();
        loadRequestedProfile();
    }
    dryMix = dryMixStep = 0.0f;
}

inline void ProfiledEQ::moveDepth() {
    // `fires` comes first so that the tick is polled on every frame, whatever the other conditions
    // say.
    if (glideTick.fires() && depth.isMoving() && dryMix == 0.0f) {
        glideHome(depth, glideCoefficient, kDepthArrivalDistance);
        chain.tune(kTimbreProfiles[activeProfile], depth.current, sampleRate, false);
    }
    if (drift.fires())
        depth.target = drawAround(depthSetting, varyAmount);
}

inline void ProfiledEQ::advanceSwitch() {
    dryMix += dryMixStep;
    // A fade takes about 1000 frames each way, at any sample rate. The old profile is last heard
    // at about 0.999 dry, and the new one enters at 0.999. A request made on the way up is still
    // picked up here; a later one waits for the next fade.
    if (dryMix >= 1.0f) {
        loadRequestedProfile();
        dryMix = 1.0f - kSwitchStep;
        dryMixStep = -kSwitchStep;
    } else if (dryMix <= 0.0f) {
        dryMix = dryMixStep = 0.0f;
    }
}

void ProfiledEQ::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        skipSilence();
        return;
    }

    if (dryMix == 0.0f && requestedProfile != activeProfile)
        dryMix = dryMixStep = kSwitchStep;
    for (int frame = 0; frame < block.frames; ++frame) {
        moveDepth();
        advanceSwitch();
        const Stereo input = inputFrame(block, frame);
        setOutputFrame(block, frame, weighedBlend(chain.process(input), input, dryMix));
    }
}

} // namespace Nimb::T7M
