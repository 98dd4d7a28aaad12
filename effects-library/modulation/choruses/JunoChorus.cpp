/*
 * Sends a mono signal through one saturated, low-passed delay line and reads it at two places that
 * sweep against each other, one for each output channel. Every frame is written before it is read,
 * and the write also moves the LFO on. Parameter changes set the ramps' targets, and the render
 * loops then glide or snap towards them. processBlock chooses the path: the full chorus while it
 * is on or still fading out, a bare pass-through that keeps the line fed once it is off, and
 * cheaper paths for silent input with and without hiss.
 */
#include "effects-library/modulation/choruses/JunoChorus.h"

#include "dsp/maths/Denormals.h"
#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::flushDenormal;
using Fendrel::Dsp::Stereo;

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode1Param", .name = "Chorus I", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Mode2Param", .name = "Chorus II", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "NoiseOnOffParam", .name = "Chorus Noise", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DryWetMixParam", .name = "Chorus Dry/Wet Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
// This checks the count alone, so the rows have to be kept in the enum's order by hand.
static_assert(std::size(kParameters) == JunoChorus::kParameterCount);

constexpr float kShortestSeconds = 0.00166f;
constexpr float kLongestSeconds = 0.00535f;
constexpr int kSpareFrames = 16;

/// The shortest and longest delays are shares of `kShortestSeconds` and `kLongestSeconds` in frames.
struct Mode {
    float rateHz;
    float shortestShare;
    float longestShare;
    // The share of the range that is swept, counted from the short end. With both switches on the
    // range is 0.83 to 3.64 ms, of which a quarter is used, so the taps move between 0.83 and
    // about 1.53 ms.
    float depth;
};

/// I, II, and both together.
constexpr Mode kModes[] = {
    {0.513f, 1.0f, 1.0f, 1.0f},
    {0.863f, 1.0f, 1.0f, 1.0f},
    {9.75f, 0.5f, 0.681f, 0.25f},
};

constexpr float kFilterHz = 20000.0f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kSweepGlidesPerSecond = 10.0f;
constexpr float kMixGlidesPerSecond = 100.0f;
constexpr float kHissLevel = 5e-4f;
/// The output is made up by this at full wet, less this span times the cube of the dry share: unity when dry.
constexpr float kFullWetMakeUp = 1.75f;
// Has to stay 1 below the full-wet gain, or a dry signal would change level.
constexpr float kMakeUpSpan = 0.75f;

// A rational approximation of tanh. It reaches 1 at an input of 3 and is not clamped there: 6
// gives about 1.08, and far larger inputs approach a ninth of themselves.
float saturate(float input) {
    const float square = input * input;
    return (square + 27.0f) * input / (9.0f * square + 27.0f);
}

// At a mix of 0.5 the cube is 0.125, which gives 1.75 - 0.094 = 1.656.
float makeUpGain(float mix) {
    const float dryShare = 1.0f - mix;
    return kFullWetMakeUp - kMakeUpSpan * (dryShare * dryShare * dryShare);
}

float hiss() {
    return kHissLevel * kvRandom::bipolar();
}

} // namespace

// The second stage takes the first one's new value, so the cascade adds no whole frame of delay.
template <typename Sample>
Sample JunoChorus::Lowpass<Sample>::process(Sample input, float coefficient) {
    first = flushDenormal(blend(first, input, coefficient), 1.0f);
    return second = flushDenormal(blend(second, first, coefficient), 1.0f);
}

void JunoChorus::ChorusLine::prepare(float newSampleRate) {
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / sampleRate;
    line.assign(static_cast<std::size_t>(sampleRate * kLongestSeconds + kSpareFrames), 0.0f);
    writePosition = 0;
    const float cutoff = kFilterHz * inverseSampleRate;
    // Equals w / (w + 1) for w = 2 pi f / sample rate, with both sides divided by 2 pi. At 44.1
    // kHz it is 0.4535 / 0.6127 = 0.74, and it stays below 1 at every sample rate.
    filterCoefficient = cutoff / (cutoff + kInverseTwoPi);
    inputFilter = {};
    outputFilter = {};
    // With no increment the LFO stands still until the first setMode, even though frames are being
    // written.
    phase = phaseIncrement = 0.0f;
    // Where a chorus that starts switched off will glide from.
    setSweep(1);
}

// Mode 0 would index before the table, so the caller has to rule it out.
void JunoChorus::ChorusLine::setMode(int mode) {
    // Doubled because one LFO cycle covers a phase span of 2.
    phaseIncrement = kModes[mode - 1].rateHz * 2.0f * inverseSampleRate;
    setSweep(mode);
}

void JunoChorus::ChorusLine::setSweep(int mode) {
    const Mode& row = kModes[mode - 1];
    minimumFrames.target = kShortestSeconds * sampleRate * row.shortestShare;
    maximumFrames.target = kLongestSeconds * sampleRate * row.longestShare;
    depth.target = row.depth;
}

void JunoChorus::ChorusLine::snapSweep() {
    snapRamps(minimumFrames, maximumFrames, depth);
}

inline void JunoChorus::ChorusLine::glideDelays() {
    minimumFrames.glide(kSweepGlidesPerSecond, inverseSampleRate);
    maximumFrames.glide(kSweepGlidesPerSecond, inverseSampleRate);
}

inline void JunoChorus::ChorusLine::glideDepth() {
    depth.glide(kSweepGlidesPerSecond, inverseSampleRate);
}

void JunoChorus::ChorusLine::endGlides() {
    for (RampedValue* value : {&minimumFrames, &maximumFrames, &depth})
        glideChanged(value->current, value->target);
}

inline void JunoChorus::ChorusLine::write(float input) {
    phase += phaseIncrement;
    // Subtracting the span, rather than setting -1, keeps the overshoot and so the exact rate.
    if (phase >= 1.0f)
        phase -= 2.0f;
    line[writePosition] = inputFilter.process(saturate(input), filterCoefficient);
    writePosition = writePosition + 1 < static_cast<int>(line.size()) ? writePosition + 1 : 0;
}

// The LFO and the input filter stay as they are; just the stored signal is overwritten.
void JunoChorus::ChorusLine::writeSilence(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        line[writePosition] = 0.0f;
        writePosition = writePosition + 1 < static_cast<int>(line.size()) ? writePosition + 1 : 0;
    }
}

// The place is worked out in single precision from where the frame written last lies, and read from the frame before
// it towards the next.
float JunoChorus::ChorusLine::readBehind(float frames) const {
    const int size = static_cast<int>(line.size());
    // The write position is the frame to be written next, so the newest lies one before it, round
    // the end if need be.
    const int newest = (writePosition > 0 ? writePosition : size) - 1;
    // With 251 frames, the newest at 10 and a delay of 73.2, the place is -63.2, which wraps to
    // 187.8: frame 187 plus 0.8 of the step to 188. One wrap is enough because the delay is
    // shorter than the line.
    float place = static_cast<float>(newest) - frames;
    if (place < 0.0f)
        place += static_cast<float>(size);
    // A place a hair below 0 rounds up to the size when it wraps.
    if (place >= static_cast<float>(size))
        place -= static_cast<float>(size);
    const auto before = static_cast<int>(place);
    const float from = line[before];
    return from + (line[before + 1 < size ? before + 1 : 0] - from) * (place - static_cast<float>(before));
}

inline Stereo JunoChorus::ChorusLine::read() {
    const float triangle = std::abs(phase);
    // Bows the triangle upwards but keeps its ends: 0 stays 0, 0.5 becomes 0.625 and 1 stays 1.
    const float sweep = (3.0f - triangle) * triangle * 0.5f;
    const auto tap = [this](float position) {
        return readBehind(blend(minimumFrames.current, maximumFrames.current, position * depth.current));
    };
    // The second tap mirrors the first, so one is at its longest delay while the other is at its
    // shortest.
    return outputFilter.process({tap(sweep), tap(1.0f - sweep)}, filterCoefficient);
}

JunoChorus::JunoChorus(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void JunoChorus::prepare() {
    // Has to come first, since the modes are turned into frames with the chorus's own sample rate.
    // The snaps come last, once the targets are set.
    chorus.prepare(sampleRate);
    reapplyParameters();
    chorus.snapSweep();
    mix.snap();
}

// Works everything out afresh from the stored parameters, so it doesn't matter which one changed.
void JunoChorus::applyParameter(int, float) {
    const int mode = (getParameter(kMode1) > 0.5f ? 1 : 0) + (getParameter(kMode2) > 0.5f ? 2 : 0);
    on = mode != 0;
    // When switched off, the last mode's rate and range stay, so the fade-out goes on sweeping as
    // before.
    if (on)
        chorus.setMode(mode);
    hissing = on && getParameter(kNoise) > 0.5f;
    mix.target = on ? getParameter(kDryWetMix) : 0.0f;
}

void JunoChorus::renderChorus(const StereoBlock& block) {
    const float mixCoefficient = kMixGlidesPerSecond * inverseSampleRate;
    // While it fades out after switching off, the chorus hears the left channel alone.
    const float* const secondInput = on ? block.inRight : block.inLeft;
    for (int frame = 0; frame < block.frames; ++frame) {
        // The hiss joins before the line, so it is in the dry share as well as the wet.
        const float input = (block.inLeft[frame] + secondInput[frame]) * 0.5f + (hissing ? hiss() : 0.0f);
        chorus.write(input);
        const Stereo wet = chorus.read();
        chorus.glideDelays();
        chorus.glideDepth();

        const float amount = mix.glide(mixCoefficient);
        const Stereo output = blend(Stereo(input), wet, amount) * makeUpGain(amount);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
    glideChanged(mix.current, mix.target);
    chorus.endGlides();
}

void JunoChorus::renderHiss(const StereoBlock& block) {
    // With the ramps at their targets, the loop needs no glides and the mix is constant for the
    // block.
    mix.snap();
    chorus.snapSweep();
    for (int frame = 0; frame < block.frames; ++frame) {
        const float input = hiss();
        chorus.write(input);
        const Stereo output = blend(Stereo(input), chorus.read(), mix.current);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

void JunoChorus::renderSwitchedOff(const StereoBlock& block) {
    // The line keeps running, so that it holds the recent signal when the chorus comes on.
    for (int frame = 0; frame < block.frames; ++frame) {
        // The same left-only signal that the fade-out feeds in, so the line carries on without a
        // jump from one path to the other.
        chorus.write(block.inLeft[frame]);
        chorus.glideDelays();
    }
    // The output filter doesn't run here, and its old state would otherwise sound when the chorus
    // comes back on.
    chorus.clearOutput();
    block.passThrough();
}

void JunoChorus::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;

    if (!block.isInputSilent()) {
        // A moving mix keeps the chorus rendering after it is switched off, until the fade has
        // settled.
        if (on || mix.isMoving())
            renderChorus(block);
        else
            renderSwitchedOff(block);
    } else if (hissing) {
        renderHiss(block);
    } else {
        // Clears out the old signal, so that it doesn't return with the next input. At 44.1 kHz
        // 251 silent frames empty the line.
        chorus.writeSilence(block.frames);
        block.passThrough();
        watchOutput(block);
    }
}

} // namespace Nimb::T7M
