/*
 * Sums the input to mono, filters it, smears it through six allpasses and a pre-delay in one ring,
 * and feeds the result to a four-line tank whose taps give the stereo image. Most parameters act
 * at once, but Pre-Delay and Size move read positions, so they ask for the wet path to be muted
 * first. processBlock then calls layOut when the path is quiet, and layOut takes both values
 * afresh from the parameters.
 */
#include "effects-library/reverbs/compact/EconomyReverb.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeSquared kTimeType(0.5f, 10.0f, "s", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "PreDelay", .name = "Pre-Delay", .type = &kCompactPreDelayType, .defaultValue = 0.0f},
    {.id = "RevTime", .name = "Time", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 0.75f},
    {.id = "Damping", .type = &kvTypeFreqHigh, .defaultValue = 0.75f},
    {.id = "Size", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == EconomyReverb::kParameterCount);

// At full Size the six diffusers take about 0.105 s and the pre-delay up to 0.25 s, so both fit in
// the ring.
constexpr double kRingSeconds = 0.5;
constexpr double kLineSeconds = 0.2;
constexpr float kPreDelayMuteSeconds = 0.2f;
constexpr float kSizeMuteSeconds = 0.5f;

/// The longest diffuser against the longest line, and each diffuser against the longest one.
constexpr float kLongestDiffuser = 0.181f;
constexpr float kDiffuserLengths[] = {0.1706f, 0.2586f, 0.3344f, 0.4271f, 0.7309f, 1.0f};
/// Each line against the one before it, and the left tap against its line.
constexpr float kLineRatio = 0.79f;
constexpr float kTapRatio = 0.72f;
constexpr std::size_t kRightLine = 2;
constexpr std::size_t kLeftLine = 3;

} // namespace

EconomyReverb::EconomyReverb(kvDSP_Parent* parent, const T7HostInfo* host) : CompactReverb(parent, host) {
    declareParameters(kParameters);
}

int EconomyReverb::lineLength() const {
    return static_cast<int>(kLineSeconds * sampleRate);
}

void EconomyReverb::prepare() {
    tailLength = static_cast<int>(kRingSeconds * sampleRate);
    ring.resize(tailLength + 1);
    tank.resize(lineLength());
    inputFilter.reset();
    reapplyParameters();
    // Reapplying the parameters can leave a request for a muted change. Snapping drops it, and the
    // layout is made directly instead.
    snapOutput();
    layOut();
}

void EconomyReverb::applyParameter(int index, float value) {
    switch (index) {
    case kPreDelay:
        if (preDelayJumps.jumpsTo(value))
            wet.requestChange(kPreDelayMuteSeconds * sampleRate);
        break;
    case kTime:
        setTime(value);
        break;
    case kLowCut:
        inputFilter.setLowCut(kvTypeFreqLow.toPlain(value), inverseSampleRate);
        break;
    case kHighCut:
        inputFilter.highCutCoefficient = highCutCoefficientTimesPeriod(value);
        break;
    case kDamping:
        tank.damping.fill(highCutCoefficientTimesPeriod(value));
        break;
    case kSize:
        if (sizeJumps.jumpsTo(value))
            wet.requestChange(kSizeMuteSeconds * sampleRate);
        break;
    case kWidth:
        setWidth(value);
        // The wet gain depends on the width, from 0.37 at none to 0.27 at full, so the mix has to
        // be set again.
        reapplyParameter(kMix);
        break;
    case kMix:
        setMix(value, 0.37f - 0.1f * getParameter(kWidth));
        break;
    }
}

/// The seconds that the parameter shows are only a guide.
void EconomyReverb::setTime(float time) {
    // The feedback stays below 1 over the whole range: a time of 0 gives 0 and a time of 1 about
    // 0.918. The last two diffusers grow with it, to about 0.83 and 0.78.
    feedback = 1.0f - std::exp(-2.5f * time);
    const float density = ((feedback - feedback * feedback) * 0.5f + feedback) * 0.5f;
    diffusion = {0.5f, 0.5f, 0.5f, 0.5f, density + 0.35f, density + 0.3f};
}

void EconomyReverb::layOut() {
    const float size = getParameter(kSize);
    // Size runs from 0.45 to 0.99 of the line length, faster at the low end: 0.5 already gives
    // 0.855.
    float lineFrames = ((2.0f * size - size * size) * 0.54f + 0.45f) * static_cast<float>(lineLength());

    // The diffusers scale with the first, longest line, so this has to come before the loop below
    // shrinks lineFrames.
    const float longestDiffuser = kLongestDiffuser * lineFrames;
    for (std::size_t stage = 0; stage < kDiffusers; ++stage)
        diffuserBounds[stage + 1] = diffuserBounds[stage] + static_cast<int>(kDiffuserLengths[stage] * longestDiffuser);
    const float preDelayFrames = kCompactPreDelayType.toPlain(getParameter(kPreDelay)) * 0.001f * sampleRate;
    // The extra frame keeps the read behind the sample just written, even with no pre-delay.
    preDelayEnd = diffuserBounds.back() + static_cast<int>(preDelayFrames) + 1;

    for (int& delay : tank.delays) {
        delay = static_cast<int>(lineFrames);
        lineFrames *= kLineRatio;
    }
    // The two taps carry the series of the lines on.
    leftTapAge = static_cast<int>(kTapRatio * lineFrames / kLineRatio);
    rightTapAge = static_cast<int>(kTapRatio * lineFrames);
}

inline float EconomyReverb::diffuseAndDelay(float input) {
    ring.advance();
    float sample = inputFilter.process(input + kAntiDenormal) + kAntiDenormal;
    for (std::size_t stage = 0; stage < kDiffusers; ++stage)
        sample = ring.allpass(diffuserBounds[stage], diffuserBounds[stage + 1], diffusion[stage], sample);
    ring[diffuserBounds.back()] = sample;
    return ring[preDelayEnd];
}

inline EconomyReverb::Stereo EconomyReverb::readTaps() const {
    // Each side is the difference between two points of one line.
    return {tank.tap(kLeftLine, tank.delays[kLeftLine]) - tank.tap(kLeftLine, leftTapAge),
            tank.tap(kRightLine, rightTapAge) - tank.tap(kRightLine, tank.delays[kRightLine])};
}

void EconomyReverb::processBlock(const StereoBlock& block) {
    if (canSkip(block))
        return;
    // This has to come before the ramps begin, since they take their target from whether a change
    // is still pending.
    if (wet.takeChange())
        layOut();
    beginOutputRamps(block.frames);

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const float diffused = diffuseAndDelay(input.left() + input.right());
        tank.process(diffused, feedback);
        // Each side hears the reverb, its own taps, and a share of the other side's taps.
        const Stereo taps = readTaps();
        // At full width the narrowing is 0 and each side keeps its own taps; at no width it is 0.5
        // and both sides get the mean of the two.
        const float side = (taps.right() - taps.left()) * narrowing.next();
        writeMix(block, frame, input, {side + diffused + taps.left(), diffused - side + taps.right()});
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
