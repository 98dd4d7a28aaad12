/*
 * Crushes the band between two input filters to few bits and a low sample rate, with stuttering
 * repeats ahead of the crusher, and mixes the result in by the input's level. Parameter changes
 * set targets and amounts; a regular control tick glides the values towards them and hands them to
 * the crusher and the glitcher. Slower clocks redraw the targets of bits, rate and glitch length
 * around their settings. prepare has to run before the first block, since it sizes the history and
 * starts these clocks.
 */
#include "effects-library/distortion/lofi/DigitalDistortion.h"

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <limits>

namespace Nimb::T7M {
namespace {

constexpr float kFewestBits = 2.0f;
constexpr float kMostBits = 16.0f;
constexpr float kLowestRateHz = 1000.0f;
constexpr float kFullRateHz = 50000.0f;

/// Three straight lines, of which the longest covers 9 to 3 bits.
class kvParameterTypeBits final : public kvParameterTypeFloat {
public:
    kvParameterTypeBits() : kvParameterTypeFloat(kMostBits, kFewestBits, "bit", "%.2f") {}

    // The lines meet at 9 bits for 0.1 and at 3 bits for 0.9, so the range has no jumps. The
    // default of 0.5 gives 9 - 0.4 * 7.5 = 6 bits.
    float toPlain(float value) const override {
        if (value < 0.1f)
            return 16.0f - value * 70.0f;
        return value < 0.9f ? 9.0f - (value - 0.1f) * 7.5f : 3.0f - (value - 0.9f) * 10.0f;
    }

private:
    float fromPlain(float bits) const override {
        if (bits > 9.0f)
            return clampUnit((16.0f - bits) / 70.0f);
        return bits > 3.0f ? 0.1f + (9.0f - bits) / 7.5f : clampUnit(0.9f + (3.0f - bits) / 10.0f);
    }
};

/// Falls from 20 to 1 kHz, after a first stretch that leaves the rate alone.
class kvParameterTypeRate final : public kvParameterTypeExp {
public:
    kvParameterTypeRate() : kvParameterTypeExp(20000.0f, kLowestRateHz, "Hz") {}

    float toPlain(float value) const override {
        return value < kFirstReducingValue ? kFullRateHz : kvParameterTypeExp::toPlain(value);
    }

private:
    static constexpr float kFirstReducingValue = 0.01f;

    float fromPlain(float rateHz) const override {
        // A rate above the type's upper end means no reduction and goes to 0. The others stay at
        // 0.01 or more, because 20 kHz itself would otherwise land in the stretch that toPlain
        // reads as full rate.
        return rateHz > minimum ? 0.0f : std::max(kvParameterTypeExp::fromPlain(rateHz), kFirstReducingValue);
    }
};

const kvParameterTypeBits kBitsType;
const kvParameterTypeRate kRateType;
const kvParameterTypeExp kHighpassType(10.0f, 10000.0f, "Hz");
const kvParameterTypeExp kLowpassType(100.0f, 20000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "DigitalDepth", .name = "Digital Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DigitalVary", .name = "Digital Vary", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DigitalBits", .name = "Digital Bits", .type = &kBitsType, .defaultValue = 0.5f},
    {.id = "DigitalRate", .name = "Digital Rate", .type = &kRateType, .defaultValue = 0.5f},
    {.id = "DigitalStutter", .name = "Digital Glitch", .type = &kvTypePercent, .defaultValue = 0.3f},
    {.id = "DigitalStutterLen", .name = "Digital Glitch Length", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "DigitalInputHP", .name = "Digital Input HP", .type = &kHighpassType, .defaultValue = 0.0f},
    {.id = "DigitalInputLP", .name = "Digital Input LP", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "DigitalWetLP", .name = "Digital Smooth", .type = &kvTypeFreqHigh, .defaultValue = 0.9f},
    {.id = "DigitalEnv", .name = "Digital Env", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DigitalStereo", .name = "Digital Stereo", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DigitalDepthOffset", .name = "Digital Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == DigitalDistortion::kParameterCount);
constexpr int kPrimaryParameters = 11;

// The oldest read is three chunks back, 3 * 60 = 180 ms at the longest Glitch Length, so 0.4 s
// leaves room. Longer chunks or more repeats use up that room.
constexpr double kHistorySeconds = 0.4;
constexpr float kGlitchFadeSeconds = 0.0001f;
constexpr float kLowestHoldRateHz = 440.0f;
constexpr float kDcCutHz = 5.0f;
constexpr float kEnvelopeLogRate = 4.6f;
constexpr float kEnvelopeSensitivity = 6.0f;

/// A glitch chunk lasts 30 ms at the shortest Glitch Length and 60 ms at the longest.
constexpr float kChunkSecondsPerLength = 0.03f;
constexpr float kShortestChunkSeconds = 0.03f;
/// With Stereo the right chunk's length is taken this many frames shorter before it is cut to whole frames.
constexpr float kRightChunkShortening = 0.01f;
/// From this Glitch Length on, a chunk repeats three times instead of two.
constexpr float kLongGlitchLength = 0.3f;

/// Below this many bits the steps grow quieter, down to a fifth of full scale at the fewest bits.
constexpr float kQuietBitsBelow = 7.0f;
constexpr float kFewestBitsLoss = 0.8f;
/// One over the span from the fewest bits to the quiet limit.
constexpr float kQuietBitsSlope = 0.2f;

/// Past half Depth the wet mix is boosted up to threefold where the envelope holds it back.
constexpr float kDepthBoostScale = 4.0f;

/// The seconds between new draws of each varied value. They differ, so that the three rarely move at once.
constexpr double kBitsDrawSeconds = 0.42;
constexpr double kRateDrawSeconds = 0.62;
constexpr double kGlitchLengthDrawSeconds = 0.38;
/// The filters glide at five times the control rate, the varied values at the control rate.
constexpr float kFilterGlideScale = 5.0f;
/// How far Vary at full draws each value from its setting, in shares of the setting.
constexpr float kBitsVarySpread = 0.2f;
constexpr float kRateVarySpread = 0.7f;
constexpr float kGlitchLengthVarySpread = 0.5f;

} // namespace

void DigitalDistortion::GlitchLoop::prepare(float sampleRate) {
    history.resize(static_cast<int>(sampleRate * kHistorySeconds));
    repeats = framesPlayed = age = previousAge = 0;
    fade = 1.0f;
    fadeStep = 1.0f / (sampleRate * kGlitchFadeSeconds);
}

// The input is stored even while old frames play, and age counts back from it: at age 0 the loop
// is live, and a constant age replays the past at normal speed.
inline float DigitalDistortion::GlitchLoop::process(float input) {
    history.push(input);
    const float output = weighedBlend(history[previousAge], history[age], fade);
    // The last step takes the fade beyond 1, where it stays. That is part of the sound.
    if (fade < 1.0f)
        fade += fadeStep;
    ++framesPlayed;
    return output;
}

// Has to follow each process call, whose frame count it tests. Answers true just when the last
// repeat is over and the loop has gone back to live input.
inline bool DigitalDistortion::GlitchLoop::finishChunk() {
    if (framesPlayed < chunkFrames)
        return false;
    if (repeats >= maxRepeats) {
        returnToLive();
        return true;
    }
    // During a chunk the history has moved on by that chunk's length, so reaching back one length
    // further starts the same stretch again. With 1323 frames and three repeats the ages run 0,
    // 1323, 2646, 3969 and then 0.
    jumpTo(age + chunkFrames);
    ++repeats;
    return false;
}

void DigitalDistortion::GlitchLoop::returnToLive() {
    jumpTo(0);
    repeats = 0;
}

void DigitalDistortion::GlitchLoop::jumpTo(int newAge) {
    previousAge = age;
    age = newAge;
    fade = 0.0f;
    framesPlayed = 0;
}

void DigitalDistortion::Glitcher::prepare(float sampleRate) {
    left.prepare(sampleRate);
    right.prepare(sampleRate);
    needsResync = false;
}

void DigitalDistortion::Glitcher::setLength(float length, float stereo, float sampleRate) {
    const float chunkFrames = (kChunkSecondsPerLength * length + kShortestChunkSeconds) * sampleRate;
    left.chunkFrames = static_cast<int>(chunkFrames);
    right.chunkFrames = static_cast<int>(chunkFrames - kRightChunkShortening * std::min(2.0f * stereo, 1.0f));
    right.maxRepeats = length >= kLongGlitchLength ? 3 : 2;
    // Past half Stereo the left side keeps two repeats at any length, so from a Length of 0.3 its
    // cycle has three chunks against the right side's four.
    left.maxRepeats = stereo > 0.5f ? 2 : right.maxRepeats;
    needsResync = true;
}

inline Stereo DigitalDistortion::Glitcher::process(Stereo input) {
    const Stereo output(left.process(input.left()), right.process(input.right()));
    // When the left cycle ends, the right side goes back to live input with it, which keeps the
    // two from drifting apart. A right side still in its fade is left alone, since another jump
    // would cut that fade short; the request then waits for the left side's next return.
    // finishChunk stands first because it has to run on each frame.
    if (left.finishChunk() && needsResync && right.fade >= 1.0f) {
        right.returnToLive();
        needsResync = false;
    }
    right.finishChunk();
    return output;
}

void DigitalDistortion::Crusher::setBitDepth(float bits) {
    // Rounding away from zero makes few bits loud.
    const float gain =
        bits < kQuietBitsBelow ? 1.0f - kFewestBitsLoss * (1.0f - (bits - kFewestBits) * kQuietBitsSlope) : 1.0f;
    // One bit goes to the sign, so 16 bits give 32768 steps per unit. At 2 bits there are 2 steps,
    // each 0.2 / 2 = 0.1 high, and full scale comes out as 0.2.
    stepsPerUnit = std::exp2(bits - 1.0f);
    stepHeight = gain / stepsPerUnit;
}

void DigitalDistortion::Crusher::setRate(float rateHz, float stereo, float sampleRate) {
    holdFrames = Fendrel::Dsp::clampTo(sampleRate / rateHz, 1.0f, sampleRate / kLowestHoldRateHz);
    // Starting over at every control tick cuts long holds short. That is part of the sound.
    left.holdPhase = 0.5f;
    // With full Stereo the right channel samples half a hold after the left. Even at 1 kHz that is
    // 0.5 ms, within the 0.73 ms between control ticks; a wait longer than a tick would be
    // restarted before it ended, and the channel would keep its old value.
    right.holdPhase = 0.5f + stereo * 0.5f * holdFrames;
}

inline float DigitalDistortion::Crusher::hold(Channel& channel, float input, float positiveRounding,
                                              float negativeRounding) const {
    if (--channel.holdPhase < 0.0f) {
        channel.holdPhase += holdFrames;
        const float rounding = input < 0.0f ? negativeRounding : positiveRounding;
        const int steps =
            Fendrel::Dsp::truncateTo(std::abs(input) * stepsPerUnit + rounding, 0, std::numeric_limits<int>::max());
        channel.held = std::copysign(static_cast<float>(steps) * stepHeight, input);
    }
    return channel.held;
}

inline Stereo DigitalDistortion::Crusher::process(Stereo input, float stereo) {
    constexpr float kRounding = 0.98f;
    // Stereo weakens the rounding of the left channel's negative half and the right channel's
    // positive half, to 0.48 at full. The uneven halves leave an offset, which dcFilter takes out
    // after the crusher.
    const float skewedRounding = kRounding - 0.5f * stereo;
    return {hold(left, input.left(), kRounding, skewedRounding), hold(right, input.right(), skewedRounding, kRounding)};
}

DigitalDistortion::DigitalDistortion(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void DigitalDistortion::prepare() {
    glitcher.prepare(sampleRate);
    crusher = {};
    dcFilter = {};
    dcCoefficient = onePoleCoefficientOverRate(kDcCutHz);
    inputPeak = {.fallCoefficient = coefficientForLogRate(kEnvelopeLogRate, sampleRate)};
    inputEnvelope = {};

    // Each clock fires on its first frame, so updateControls sets up the emptied crusher before a
    // sample goes through it. The glide coefficients below need the period that start has just
    // counted.
    controlTick.start(kControlPeriodSeconds, sampleRate);
    bits.nextDraw.start(kBitsDrawSeconds, sampleRate);
    rateHz.nextDraw.start(kRateDrawSeconds, sampleRate);
    glitchLength.nextDraw.start(kGlitchLengthDrawSeconds, sampleRate);
    filterGlide = onePoleCoefficientOverRate(kFilterGlideScale * static_cast<float>(controlTick.period));
    valueGlide = onePoleCoefficientOverRate(static_cast<float>(controlTick.period));

    reapplyParameters();
    snapRamps(bits.value, rateHz.value, glitchLength.value, depth);
    // After the snap current and target agree, so updateControls may see no change to act on. The
    // coefficients are therefore computed here.
    for (GlidingFilter* filter : {&inputLowpass, &inputHighpass, &smoother}) {
        filter->frequencyHz.snap();
        filter->coefficient = filterCoefficient(filter->frequencyHz.current);
        filter->pole = {};
    }
}

void DigitalDistortion::applyParameter(int index, float value) {
    switch (index) {
    case kDepth: {
        // The product is squared for the mix, but the boost goes by the unsquared one: 0.75 gives
        // a target of 0.5625 and a boost of 2.
        const float amount = value * getParameter(kDepthOffset);
        depth.target = amount * amount;
        depthBoost = 1.0f + kDepthBoostScale * std::max(amount - 0.5f, 0.0f);
        break;
    }
    case kVary:
        varyAmount = value;
        break;
    case kBits:
        bits.set(kBitsType.toPlain(value));
        break;
    case kRate:
        rateHz.set(kRateType.toPlain(value));
        break;
    case kGlitch:
        glitchAmount = value;
        break;
    case kGlitchLength:
        glitchLength.set(value);
        break;
    case kInputHighpass:
        inputHighpass.frequencyHz.target = value > 0.0f ? kHighpassType.toPlain(value) : 0.0f;
        break;
    case kInputLowpass:
        inputLowpass.frequencyHz.target = kLowpassType.toPlain(value);
        break;
    case kSmooth:
        smoother.frequencyHz.target = kvTypeFreqHigh.toPlain(value);
        break;
    case kEnvelope:
        envelopeAmount = value;
        break;
    case kStereo:
        stereo = value;
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    }
}

float DigitalDistortion::filterCoefficient(float frequencyHz) const {
    return std::min(onePoleCoefficientTimesPeriod(frequencyHz), kLargestUnityGainOnePole);
}

void DigitalDistortion::updateControls() {
    for (GlidingFilter* filter : {&inputLowpass, &inputHighpass, &smoother}) {
        RampedValue& frequency = filter->frequencyHz;
        frequency.glide(filterGlide);
        if (glideChanged(frequency.current, frequency.target))
            filter->coefficient = filterCoefficient(frequency.current);
    }
    // These run on every tick, changed or not, because setRate restarts the holds and setLength
    // asks for a new resync. Skipping them for steady values would change the sound.
    crusher.setBitDepth(bits.value.glide(valueGlide));
    crusher.setRate(rateHz.value.glide(valueGlide), stereo, sampleRate);
    glitcher.setLength(glitchLength.value.glide(valueGlide), stereo, sampleRate);
}

inline void DigitalDistortion::drawVariations() {
    // The clock is asked first so that it counts each frame even at 16 bits, where nothing is
    // drawn. The full rate is spared in the same way below.
    if (bits.nextDraw.fires() && bits.setting < kMostBits)
        bits.value.target = std::max(drawAround(bits.setting, kBitsVarySpread * varyAmount, kMostBits), kFewestBits);
    if (rateHz.nextDraw.fires() && rateHz.setting < kFullRateHz)
        rateHz.value.target =
            std::max(drawAround(rateHz.setting, kRateVarySpread * varyAmount, kFullRateHz), kLowestRateHz);
    if (glitchLength.nextDraw.fires())
        glitchLength.value.target = drawAround(glitchLength.setting, kGlitchLengthVarySpread * varyAmount);
}

inline float DigitalDistortion::nextMix(Stereo input) {
    const Stereo level = abs(input) * kEnvelopeSensitivity;
    const float peak = inputPeak.process(std::max(level.right(), level.left() + kAntiDenormal));
    const float envelope = std::min(inputEnvelope.lowpass(peak, inputPeak.fallCoefficient), 1.0f);

    const float fullDepth = depth.next();
    // With Depth, Depth Offset and Env at full, an envelope of 0.25 gives a mix of 0.25, which the
    // threefold boost lifts to 0.75. From an envelope of a third up, the mix is held at 1.
    const float mix = fullDepth * (1.0f - envelopeAmount + envelopeAmount * envelope);
    return mix < fullDepth ? std::min(mix * blend(1.0f, depthBoost, envelopeAmount), 1.0f) : mix;
}

void DigitalDistortion::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // Counts once a block, not once a frame, so the values still glide in silence, but at a
        // slower pace.
        if (controlTick.fires())
            updateControls();
        depth.snap();
        return;
    }

    beginRamps(depth);
    for (int frame = 0; frame < block.frames; ++frame) {
        if (controlTick.fires())
            updateControls();
        drawVariations();

        const Stereo input = inputFrame(block, frame);
        const Stereo lows = inputLowpass.pole.lowpass(input, inputLowpass.coefficient);
        const Stereo band = inputHighpass.pole.highpass(lows, inputHighpass.coefficient);
        const Stereo glitched = weighedBlend(band, glitcher.process(band), glitchAmount);
        const Stereo crushed = dcFilter.highpass(crusher.process(glitched, stereo), dcCoefficient);
        const Stereo wet = smoother.pole.lowpass(crushed, smoother.coefficient);
        const Stereo rest = input - band;
        // What the input filters took away comes back dry in rest, so the bracket amounts to wet -
        // band and the mix replaces just the filtered band. nextMix advances the depth ramp and
        // the envelope, so it has to be called once per frame.
        setOutputFrame(block, frame, input + (wet + rest - input) * nextMix(input));
    }
}

} // namespace Nimb::T7M
