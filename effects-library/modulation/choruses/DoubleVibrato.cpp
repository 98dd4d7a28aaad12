/*
 * Delays each channel by a length that two slow oscillators keep changing, which bends the pitch,
 * then mixes the result with its product with, or difference from, the input. For each frame,
 * processBlock redraws the rates and goals whose countdowns have run out, pushes the input into
 * both lines, and only then works out the delays and reads them. The rates, stereo offset and
 * balance glide by a coefficient of their own, while the four gains ramp by block. Once the tail
 * has ended, skipSilence snaps those values to their targets and feeds the lines zeros.
 */
#include "effects-library/modulation/choruses/DoubleVibrato.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

const kvParameterTypeFloat kFlutterRateType(0.5f, 20.0f, "Hz", "%.2f");
const kvParameterTypeFloat kWowRateType(0.1f, 4.0f, "Hz", "%.2f");
const kvParameterTypeString kXModTypeType("Mult|Diff");
const kvParameterTypeStyleMix kBalanceType("F", "S");

// The order has to match the Parameter enum, whose values select the cases in applyParameter; the
// assert below checks the count alone.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "VibDepth", .name = "Pitch Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VibVary", .name = "Pitch Vary", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VibFlutterRate", .name = "Pitch Fast Rate", .type = &kFlutterRateType, .defaultValue = 0.35f},
    {.id = "VibDrift", .name = "Pitch Drift", .type = &kvTypePercent, .defaultValue = 0.3f},
    {.id = "VibStereo", .name = "Pitch Stereo", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VibWowRate", .name = "Pitch Slow Rate", .type = &kWowRateType, .defaultValue = 0.5f},
    {.id = "VibXMod", .name = "Pitch X-Mod", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VibXModType", .name = "Pitch X-Mod Type", .type = &kXModTypeType, .defaultValue = 0.0f},
    {.id = "VibMix", .name = "Pitch Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "VibWowFluttBal", .name = "Pitch Fast/Slow", .type = &kBalanceType, .defaultValue = 0.0f},
    {.id = "VibDepthOffset", .name = "Pitch Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == DoubleVibrato::kParameterCount);
constexpr int kPrimaryParameters = 10;

constexpr float kMaxDelaySeconds = 0.02f * 0.999f;
/// Above this rate the sweep narrows, so that the pitch swings no further.
constexpr float kFullSweepRateHz = 6.0f;
constexpr float kDepthPeriodSeconds = 0.1f;
/// The share of the Vary depth by which one draw may lower the pitch depth.
constexpr float kVaryReach = 0.99f;
constexpr float kProductLowCutHz = 50.0f;
constexpr float kProductBoost = 12.0f;
/// The rates, the stereo offset and the balance glide home by keeping 0.999 of the distance per frame at 48 kHz
/// (about 21 ms), the same time at any other rate.
constexpr float kSmoothingRetainedPerFrame = 0.999f;
constexpr float kSmoothingReferenceRate = 48000.0f;

/// The sweep of an LFO at `phase` cycles, from 0 to 2.
[[gnu::always_inline]] inline float lift(float phase) {
    const float scaled = static_cast<float>(WaveTable::kPoints) * phase;
    const auto whole = static_cast<int>(scaled);
    const float fraction = scaled - static_cast<float>(whole);
    // The phase can be exactly 1, because advancePhase wraps only above it, and the last point
    // blends into the first. The modulo covers both.
    const float wave = (1.0f - fraction) * kSkewedSine.point(whole % WaveTable::kPoints) +
                       fraction * kSkewedSine.point((whole + 1) % WaveTable::kPoints);
    return std::max(0.0f, 1.0f + wave);
}

/// Half the sweep of an LFO, in frames: narrower above the full-sweep rate.
[[gnu::always_inline]] inline float amplitudeOf(const DriftingLfo& lfo, float maxDelayFrames, float share) {
    const float rate = lfo.rateHz.current;
    // Halved because the sweep from lift reaches 2. The pitch bend grows with rate times width, so
    // 12 Hz gets half the width that 6 Hz gets.
    return maxDelayFrames * share * 0.5f * (rate > kFullSweepRateHz ? kFullSweepRateHz / rate : 1.0f);
}

/// Moves the phase on by a frame, and gives the right channel's phase, `stereoOffset` cycles ahead.
[[gnu::always_inline]] inline float advancePhase(DriftingLfo& lfo, float stereoOffset, float sampleRate) {
    lfo.phase += lfo.rateHz.current / sampleRate;
    // One subtraction is enough, as a frame adds a small part of a cycle and the stereo offset is
    // at most half of one.
    if (lfo.phase > 1.0f)
        lfo.phase -= 1.0f;
    const float right = lfo.phase + stereoOffset;
    return right > 1.0f ? right - 1.0f : right;
}

/// Reads `delayFrames` behind the frame just written, which is at a delay of 1.
[[gnu::always_inline]] inline float readDelayed(const Ring& line, float delayFrames) {
    // A smaller delay would make the index whole - 1 negative. A delay of 2.25 reads 0.75 of
    // line[1] plus 0.25 of line[2].
    delayFrames = std::max(delayFrames, 1.0f);
    const auto whole = static_cast<int>(delayFrames);
    const float fraction = delayFrames - static_cast<float>(whole);
    return (1.0f - fraction) * line[whole - 1] + fraction * line[whole];
}

/// A triangle over the period, from 0 to 2 and back; its mean is 1.
float triangle(float elapsed) {
    return elapsed < 0.5f ? 4.0f * elapsed : 2.0f - 4.0f * (elapsed - 0.5f);
}

float square(float value) {
    return value * value;
}

} // namespace

// Sets out from wherever the value stands, so an overshoot is made good in the next period instead
// of adding up. The frames must be above 0, since the slope and pace() both divide by them.
void DoubleVibrato::Wander::setOut(float goal, int frames) {
    countdown = period = frames;
    slope = (goal - value) / static_cast<float>(frames);
}

inline float DoubleVibrato::Wander::pace() const {
    return triangle(static_cast<float>(countdown) / static_cast<float>(period));
}

DoubleVibrato::DoubleVibrato(kvDSP_Parent* parent, const T7HostInfo* host)
    : T7Effect(parent, host), productLeveller(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void DoubleVibrato::prepare() {
    productLeveller.init(host);
    const auto set = [this](Compressor::Parameter parameter, float plain) {
        productLeveller.setParameter(parameter, Compressor::positionOf(parameter, plain));
    };
    set(Compressor::kAttack, 0.00001f);
    set(Compressor::kThreshold, -12.0f);
    set(Compressor::kKnee, 0.0f);
    set(Compressor::kOutput, 4.0f);
    productLowPass = 0.0f;
    productCoefficient = onePoleCoefficientOverRate(kProductLowCutHz);

    // One second leaves ample room: at full range and even balance each sweep reaches about 20 ms,
    // so the two together ask for about 40 ms.
    leftLine.resize(static_cast<int>(sampleRate));
    rightLine.resize(static_cast<int>(sampleRate));
    maxDelayFrames = kMaxDelaySeconds * sampleRate;
    // This is 0.001 at 48 kHz. At 96 kHz the exponent is 0.5, which gives about 0.0005 for each of
    // twice as many frames.
    smoothingCoefficient = 1.0f - std::pow(kSmoothingRetainedPerFrame, kSmoothingReferenceRate / sampleRate);
    flutter.phase = wow.phase = 0.0f;
    // The first decrement takes 1 to 0, so both rates are drawn on the very first frame. The
    // Wander defaults do the same for depth and vary.
    flutter.countdown = wow.countdown = 1;
    depth = varyGain = {};

    // Targets and base rates must be in place before settle() jumps to them.
    reapplyParameters();
    settle();
}

void DoubleVibrato::settle() {
    flutter.setRate(flutter.baseRateHz);
    wow.setRate(wow.baseRateHz);
    snapRamps(flutter.rateHz, wow.rateHz, stereoOffset, balance, delayedGain, productGain, mix, dryBlend);
    depth.value = depthTarget;
    varyGain.value = 1.0f;
    // The countdowns run on untouched, so zero slopes hold both values still until their next
    // goals are drawn.
    depth.slope = varyGain.slope = 0.0f;
}

void DoubleVibrato::applyParameter(int index, float value) {
    switch (index) {
    case kDepth: {
        const float amount = value * getParameter(kDepthOffset);
        // nextDelayFrames squares the depth, so the sweep follows the cube of the amount: 0.5
        // gives a target of about 0.354 and an eighth of the full width.
        depthTarget = std::pow(amount, 1.5f);
        // Falls from 1 at an amount of 0 to nothing at 0.05; an amount of 0.02 gives 0.6.
        dryBlend.target = std::max(1.0f - 20.0f * amount, 0.0f);
        break;
    }
    case kVary:
        varyAmount = 0.8f * value;
        break;
    case kFlutterRate:
        flutter.setRate(extendedFlutterRange ? 20.0f * square(value) + 0.2f : kFlutterRateType.toPlain(value));
        break;
    case kDrift:
        driftOctaves = 4.0f * value;
        break;
    case kStereo:
        stereoOffset.target = 0.5f * square(value);
        break;
    case kWowRate:
        wow.setRate(kWowRateType.toPlain(value));
        break;
    case kXMod:
        // The gains overlap instead of crossing: at 0.25 the delayed signal has 1 and the product
        // 0.25, at 0.5 both have 1, and at 0.75 they have 0.25 and 1.
        delayedGain.target = square(std::min(2.0f - 2.0f * value, 1.0f));
        productGain.target = square(std::min(2.0f * value, 1.0f));
        break;
    case kXModType:
        crossModulatesByDifference = value > 0.5f;
        break;
    case kMix:
        mix.target = value;
        break;
    case kWowFlutterBalance:
        balance.target = value;
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    }
}

bool DoubleVibrato::handleCommand(int code, const void*, int) {
    if (code != kWideFlutterCommand)
        return false;
    extendedFlutterRange = true;
    return true;
}

void DoubleVibrato::redrawRate(DriftingLfo& lfo) const {
    if (--lfo.countdown > 0)
        return;
    // The mean of two draws favours small departures over large ones, and counting in octaves
    // makes the rate as ready to double as to halve.
    const float octaves = (kvRandom::bipolar() + kvRandom::bipolar()) * 0.5f * driftOctaves;
    lfo.rateHz.target = std::pow(2.0f, octaves) * lfo.baseRateHz;
    const float draws = lfo.drawsPerCycle * lfo.rateHz.target;
    // Faster oscillators are redrawn more often, with a second as the longest wait. A wow of 0.5
    // Hz at 4 draws per cycle waits 24000 frames at 48 kHz.
    lfo.countdown = static_cast<int>(draws > 1.0f ? sampleRate / draws : sampleRate);
}

inline void DoubleVibrato::drawGoals() {
    // isDue() counts down as it is asked, so it has to be called exactly once per frame for each
    // value.
    if (varyGain.isDue()) {
        const float goal = 1.0f - kvRandom::unipolar() * (varyAmount * kVaryReach);
        varyGain.setOut(goal, drawVaryFrames(sampleRate));
    }
    // Depth is aimed afresh every 0.1 s even at an unchanged target, which pulls overshoots back.
    // A turned Depth control is taken up at the next of these moments.
    if (depth.isDue())
        depth.setOut(depthTarget, static_cast<int>(kDepthPeriodSeconds * sampleRate));
}

[[gnu::always_inline]] inline Stereo DoubleVibrato::nextDelayFrames() {
    // Each of depth and vary moves at the other's pace. The overshoots that come of it are part of the sound.
    varyGain.value += varyGain.slope * depth.pace();
    depth.value += depth.slope * varyGain.pace();
    glideHome(flutter.rateHz, smoothingCoefficient);
    glideHome(wow.rateHz, smoothingCoefficient);
    const float offset = glideHome(stereoOffset, smoothingCoefficient);
    const float towardsWow = glideHome(balance, smoothingCoefficient);

    const float scaled = varyGain.value * depth.value;
    // The square also keeps the sweep from going negative when an overshoot carries a factor below
    // 0.
    const float range = scaled * scaled;
    // The leading sweep stays at full width while the other fades: 0.25 halves the wow, 0.75
    // halves the flutter, and 0.5 leaves both full.
    const bool flutterLeads = towardsWow < 0.5f;
    const float flutterAmplitude =
        amplitudeOf(flutter, maxDelayFrames, flutterLeads ? range : (2.0f - 2.0f * towardsWow) * range);
    const float wowAmplitude = amplitudeOf(wow, maxDelayFrames, flutterLeads ? 2.0f * towardsWow * range : range);

    // These calls also advance the left phases, which the return statement reads, so they must
    // come first.
    const float flutterRight = advancePhase(flutter, offset, sampleRate);
    const float wowRight = advancePhase(wow, offset, sampleRate);
    return {1.0f + flutterAmplitude * lift(flutter.phase) + wowAmplitude * lift(wow.phase),
            1.0f + flutterAmplitude * lift(flutterRight) + wowAmplitude * lift(wowRight)};
}

inline Stereo DoubleVibrato::ringModulate(Stereo delayed, Stereo input) {
    const Stereo product = delayed * input;
    // A signal times a barely delayed copy of itself is nearly its square, which has a constant
    // part: a full sine gives 0.5. Subtracting this low-pass removes it before the boost.
    productLowPass += (product - productLowPass) * productCoefficient;
    const Stereo boosted = (product - productLowPass) * productGain.current * kProductBoost;
    float left = boosted.left();
    float right = boosted.right();
    // The product gain is applied ahead of the leveller, so X-Mod also sets how hard that is
    // driven.
    productLeveller.processStereoSample(left, right);
    return {left, right};
}

void DoubleVibrato::skipSilence(int frames) {
    settle();
    // The zeros push old sound out of reach, so it can't be heard when the input returns.
    for (int frame = 0; frame < frames; ++frame) {
        leftLine.push(0.0f);
        rightLine.push(0.0f);
    }
}

void DoubleVibrato::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        skipSilence(block.frames);
        return;
    }

    beginRamps(delayedGain, productGain, mix, dryBlend);
    for (int frame = 0; frame < block.frames; ++frame) {
        redrawRate(flutter);
        redrawRate(wow);
        drawGoals();
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        // Pushing precedes reading because a delay of 1 means this very frame.
        leftLine.push(input.left());
        rightLine.push(input.right());
        const Stereo delayFrames = nextDelayFrames();
        const Stereo delayed(readDelayed(leftLine, delayFrames.left()), readDelayed(rightLine, delayFrames.right()));

        advanceRamps(delayedGain, productGain, mix, dryBlend);
        const Stereo crossed = crossModulatesByDifference ? delayed - input : ringModulate(delayed, input);
        const float wetShare = mix.current;
        const float dryShare = dryBlend.current;
        const Stereo mixed = (delayed * delayedGain.current + crossed) * wetShare + input * (1.0f - wetShare);
        // This blend lies outside Mix, so at zero depth the settled output is the plain input at
        // any Mix.
        const Stereo output = mixed * (1.0f - dryShare) + input * dryShare;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

} // namespace Nimb::T7M
