/*
 * Carries a stereo signal, frame by frame and in place, through two groups of four allpass chains,
 * one `Quad` lane to a chain. The ends that a group stored in one frame are feedback in the next:
 * the short group hears only itself, the long group hears both. `prepare` comes first, since
 * lengths, headroom and glides depend on the rate. After that, size and allpass scale wait for the
 * fade, the balance glides and the sway waits for a turning point.
 */
#include "effects-library/reverbs/animated/AnimatedReverbEngine.h"

#include "effects-library/framework/OnePoleCoefficient.h"

#include <utility>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::clampTo;

constexpr AllpassChains::Lengths kShortLengths = {{
    {487.1f, 719.1f, 1069.1f, 1567.1f, 2309.1f, 3407.1f},
    {492.2f, 741.2f, 1098.2f, 1603.2f, 2339.2f, 3529.2f},
    {509.3f, 761.3f, 1123.3f, 1657.3f, 2431.3f, 3607.3f},
    {617.4f, 856.4f, 1227.4f, 1799.4f, 2879.4f, 4123.4f},
}};
constexpr AllpassChains::Lengths kLongLengths = {{
    {659.5f, 971.5f, 1433.5f, 2113.5f, 3119.5f, 4329.5f},
    {701.6f, 1023.6f, 1601.6f, 2222.6f, 3337.6f, 4603.6f},
    {739.7f, 1093.7f, 1613.7f, 2381.7f, 3511.7f, 4899.7f},
    {783.8f, 1133.8f, 1699.8f, 2503.8f, 3788.8f, 5179.8f},
}};
constexpr AllpassChains::Coefficients kCoefficients = {0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};

/// The size's share of the full lengths times the rate, then over 48 kHz: the lengths follow that rounding.
float scaleLengths(float size, float sampleRate) {
    return lengthScale(size) * sampleRate / 48000.0f;
}

/// The room that every stage keeps for the sway, in frames at 48 kHz.
constexpr float kHeadroomFramesAt48kHz = 1200.0f;
constexpr float kBalanceGlideHz = 10.0f;
constexpr float kOutputLevel = 0.71f;
constexpr int kOpposedRouting = 8;
/// The settings until the effect applies its own. The loop's corners are fractions of half the rate.
constexpr float kStartingBalance = 0.5f;
constexpr float kStartingLoopLowpass = 0.01f;
constexpr float kStartingLoopHighpass = 0.9f;
/// A balance gain this close to its target jumps to it, so that it comes to rest.
constexpr float kSnapDistance = 1e-6f;

} // namespace

void AnimatedReverbEngine::Sway::set(float rateHz, float depthFactor, float sampleRate) {
    // Amounts to the depth factor times half the sample rate over the root of `rateHz`, so a
    // faster sway is shallower: at 48 kHz a factor of 0.01 gives 240 frames at 1 Hz and 120 at 4
    // Hz. The rate must be above 0.
    target.depthFrames = static_cast<int>(std::sqrt(rateHz) * depthFactor * 0.5f * sampleRate / rateHz);
    // The mean step per frame that covers the depth in half a period: 240 frames over 24000 make
    // 0.01.
    target.amplitude = static_cast<float>(target.depthFrames) * rateHz / (sampleRate * 0.5f);
    target.phaseIncrement = 2.0f * rateHz / sampleRate;
}

// A sway whose current increment is 0, as `prepare` leaves it, never reaches `turn`, so the first
// settings after that take hold only through here.
void AnimatedReverbEngine::Sway::restart() {
    current = target;
    slope = current.amplitude;
    slewedDepth = static_cast<float>(current.depthFrames);
    phase = offset = 0.0f;
}

void AnimatedReverbEngine::Sway::turn() {
    phase -= 1.0f;
    const int halfDepth = current.depthFrames / 2;
    if (offset > static_cast<float>(halfDepth)) {
        // The way down must cover the old depth, even at a new rate.
        const float speedUp = current.phaseIncrement > 0.0f ? target.phaseIncrement / current.phaseIncrement : 1.0f;
        offset = static_cast<float>(current.depthFrames);
        // Twice the rate leaves half the frames for the way down, so the slope doubles to cover
        // the same depth.
        slope = -current.amplitude * speedUp;
        current.phaseIncrement = target.phaseIncrement;
    } else {
        // The normal offset is 0 here, so depth and rate can change together without making it
        // jump.
        current = target;
        offset = 0.0f;
        slope = current.amplitude;
    }
}

inline AnimatedReverbEngine::Sway::Offsets AnimatedReverbEngine::Sway::next(float highestOffset) {
    phase += current.phaseIncrement;
    if (phase > 1.0f)
        turn();
    // The step is a triangle over the phase, 0 at both ends and twice the slope in the middle,
    // with the slope as its mean. Summed up, it draws the parabolas.
    offset += std::min(phase, 1.0f - phase) * 4.0f * slope;

    constexpr float kSlewFrames = 0.1f;
    const auto depth = static_cast<float>(current.depthFrames);
    // The inverted offset is at its highest when a new depth arrives, so it follows slowly: 100
    // frames more take 1000 steps. A step too far is taken back by the second test.
    if (slewedDepth < depth)
        slewedDepth += kSlewFrames;
    if (slewedDepth > depth)
        slewedDepth -= kSlewFrames;

    const float normal = clampTo(offset, 0.0f, highestOffset);
    return {normal, clampTo(slewedDepth - normal, 0.0f, highestOffset)};
}

AnimatedReverbEngine::AnimatedReverbEngine()
    : groups{Group(kShortLengths, scaleLengths), Group(kLongLengths, scaleLengths)} {}

void AnimatedReverbEngine::prepare(float newSampleRate) {
    sampleRate = networkRate(newSampleRate);
    // The rate's share of 48 kHz first, in float, as the rings take it for their longest stages: at some rates
    // this rounds a frame below the rate times 25 ms.
    headroomFrames = static_cast<int>(sampleRate / 48000.0f * kHeadroomFramesAt48kHz);
    balanceCoefficient = onePoleCoefficient(kBalanceGlideHz / sampleRate);
    fade.prepare(sampleRate);
    for (Group& group : groups) {
        group.chains.prepare(sampleRate, headroomFrames);
        group.decay.reset();
        group.output = 0.0f;
    }

    allpassScale = size = 1.0f;
    times = {};
    sway = {};
    applyShape();
    applyTimes();
    setOutputBalance(kStartingBalance);
    setLoopLowpass(kStartingLoopLowpass);
    setLoopHighpass(kStartingLoopHighpass);
    // Comes last: the balance set above has only moved the targets of its gains, which this makes
    // current.
    settle();
}

void AnimatedReverbEngine::settle() {
    sway.restart();
    snapRamps(tapGain, endGain);
}

void AnimatedReverbEngine::setAllpassScale(float scale) {
    allpassScale = scale;
    fade.requestChange();
}

void AnimatedReverbEngine::setSize(float newSize) {
    size = newSize;
    fade.requestChange();
}

void AnimatedReverbEngine::setOutputBalance(float balance) {
    tapGain.target = crossfadeGain(balance);
    endGain.target = crossfadeGain(1.0f - balance);
}

void AnimatedReverbEngine::setFeedbackControl(float time) {
    times.main = time;
    applyTimes();
}

void AnimatedReverbEngine::setLowpassWeightControl(float lowTime) {
    times.low = lowTime;
    applyTimes();
}

void AnimatedReverbEngine::setDampingControl(float highTime) {
    times.high = highTime;
    applyTimes();
}

void AnimatedReverbEngine::setLoopLowpass(float corner) {
    for (Group& group : groups)
        group.decay.setLowCrossover(corner);
}

void AnimatedReverbEngine::setLoopHighpass(float corner) {
    for (Group& group : groups)
        group.decay.setHighCrossover(corner);
}

void AnimatedReverbEngine::setModulationRouting(int row) {
    Quad chainNumbers(0.0f, 1.0f, 2.0f, 3.0f);
    for (Group& group : groups) {
        group.followsInverted = row == kOpposedRouting ? Quad(0.0f, 1.0f, 1.0f, 0.0f) : Quad(0.0f);
        // Row 2 gives 1 to chains 0, 1 and 2, and 0 to the second group, whose chains count from
        // 4. In row 8 the middle two lanes of each group follow the inverted offset instead, so no
        // chain follows both.
        group.followsNormal = selectIfLess(static_cast<float>(row), chainNumbers, 0.0f, 1.0f - group.followsInverted);
        chainNumbers += static_cast<float>(AllpassChains::kChains);
    }
}

void AnimatedReverbEngine::applyShape() {
    for (Group& group : groups) {
        group.chains.setCoefficients(kCoefficients, allpassScale);
        group.chains.setSize(size);
    }
}

void AnimatedReverbEngine::applyTimes() {
    for (Group& group : groups)
        group.decay.setTimes(times);
}

/// Answers what each chain of the group adds to the output.
inline Quad AnimatedReverbEngine::tick(Group& group, Quad feedback, Quad input, Sway::Offsets offsets, float gain) {
    const Quad extraFrames = group.followsNormal * offsets.normal + group.followsInverted * offsets.inverted;
    // Only the feedback passes the decay bands. The input joins after them and enters the chains
    // undamped.
    const auto [tap, end] = group.chains.processModulated(group.decay.process(feedback) + input, gain, extraFrames);
    // The end that is heard is the previous frame's, while the tap is this frame's. The new end is
    // stored for the next frame's feedback.
    return tapGain.current * tap + endGain.current * std::exchange(group.output, end);
}

void AnimatedReverbEngine::process(StereoSpan signal) {
    auto& [shortGroup, longGroup] = groups;
    for (int frame = 0; frame < signal.frames; ++frame) {
        tapGain.glide(balanceCoefficient);
        endGain.glide(balanceCoefficient);
        const float gain = fade.isFading() ? fade.nextGain() : 1.0f;
        const Sway::Offsets offsets = sway.next(static_cast<float>(headroomFrames - 1));

        // Both groups' ends are copied before either tick, since `tick` replaces them and the long
        // group needs the short one's from the same frame.
        const auto shortEnds = shortGroup.output.toArray();
        const auto longEnds = longGroup.output.toArray();
        const Quad longFeedback(longEnds[0] - shortEnds[1], shortEnds[2] - longEnds[2], shortEnds[0] - longEnds[0],
                                2.0f * shortEnds[2]);
        const float left = signal.left[frame];
        const float right = signal.right[frame];
        const auto shortOut =
            tick(shortGroup, mixBranches(shortEnds), {left, right, right, left}, offsets, gain).toArray();
        const auto longOut = tick(longGroup, longFeedback, {right, left, left, right}, offsets, gain).toArray();

        // Each side collects the lanes that took in its own input: left went to 0 and 3 of the
        // short group, and to 1 and 2 of the long one.
        signal.left[frame] = kOutputLevel * (shortOut[0] + shortOut[3] + longOut[1] + longOut[2]);
        signal.right[frame] = kOutputLevel * (shortOut[1] + shortOut[2] + longOut[0] + longOut[3]);
    }

    for (Group& group : groups)
        group.decay.endBlock();
    for (RampedValue* gain : {&tapGain, &endGain})
        if (std::abs(gain->target - gain->current) < kSnapDistance)
            gain->snap();
    // A new shape comes in only between blocks, when the fade says so. Size and scale requested by
    // then arrive together.
    if (fade.endBlock())
        applyShape();
}

} // namespace Nimb::T7M
