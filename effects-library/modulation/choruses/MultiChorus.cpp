#include "effects-library/modulation/choruses/MultiChorus.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"
#include "effects-library/modulation/choruses/ChorusSweep.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::Stereo;

const kvParameterTypeString kVoicesType("3|4|6");
const kvParameterTypeString kWaveType("Triangle|Sine");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypeChorusTime, .defaultValue = 0.5f},
    {.id = "PreDelay", .name = "Delay", .type = &kvTypeChorusTime, .defaultValue = 0.5f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLowInterpolated, .defaultValue = 0.0f},
    {.id = "Mode", .name = "Voices", .type = &kVoicesType, .defaultValue = 0.5f},
    {.id = "LfoWave", .name = "LFO Wave", .type = &kWaveType, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == MultiChorus::kParameterCount);

constexpr double kLineSeconds = 0.055;
constexpr int kControlFrames = 32;
/// The frame just written is at age 0 and a delay of 1, so this is a delay of 100.
constexpr int kStartAge = 99;
constexpr float kShortestDelayFrames = 1.01f;
/// Sets apart the voices that share a sweep.
constexpr float kStaggerSeconds = 0.005f;
/// Below this Low Cut position the filter sits at `kLowCutOffHz`, which still takes DC away.
constexpr float kLowCutOffBelow = 0.01f;
constexpr float kLowCutOffHz = 5.0f;
/// The treble emphasis's factor: above 1, so that it gives back what the double taps lose.
constexpr float kEmphasis = 1.45f;
/// About 1 / (2 sqrt 2): the second stage of the cascade takes the sum of the input and the early pair at -9 dB.
constexpr float kCascadeGain = 0.3535f;
/// Shares of Depth: with six voices the second and third pairs sweep less than the first, with four voices and sine
/// sweeps the first less than the second.
constexpr float kFourSineFirstDepthShare = 20.0f / 23.0f;
constexpr float kSixSecondDepthShare = 19.0f / 23.0f;
constexpr float kThirdDepthShare = 17.0f / 23.0f;
/// 2 (sqrt 2 - 1): the bow that brings the dry and wet gains to -3 dB with Mix in the middle.
constexpr float kMixBow = 0.8284f;
/// The voices' sum is taken down to about a third, and full Width takes 3 dB (1 - sqrt 1/2) more off it.
constexpr float kWetGain = 0.33f;
constexpr float kWideWetCut = 0.293f;

} // namespace

float MultiChorus::Layout::pairOffset() const {
    constexpr float kSineOffsets[] = {1.0f / 3.0f, 0.4f, 2.0f / 7.0f};
    constexpr float kTriangleOffsets[] = {0.5f, 1.0f, 1.0f};
    return (sineWave ? kSineOffsets : kTriangleOffsets)[static_cast<int>(voices)];
}

inline Stereo MultiChorus::Crossover::process(Stereo input, float coefficient) {
    const Stereo high = input + kAntiDenormal - 2.0f * band - low;
    band += high * coefficient;
    low += band * coefficient;
    return high;
}

MultiChorus::MultiChorus(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void MultiChorus::prepare() {
    const int lineFrames = static_cast<int>(kLineSeconds * sampleRate) + 1;
    leftLine.resize(lineFrames);
    rightLine.resize(lineFrames);
    heads.fill(TapeHead(kStartAge));
    crossover = {};
    wetLeft = wetRight = {};
    controlCountdown = 1;
    lfoPhase = 0.0f;

    reapplyParameters();
    lastLayout = layout;
    snapRamps(depthFrames, preDelayFrames, lowCutCoefficient, narrowing, dry, wet);
    inputGain.current = 0.0f;
    rampedInLastBlock = false;
}

void MultiChorus::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kRate)
        armRamps();
    switch (index) {
    case kRate:
        lfoIncrement = kvTypeLfoRate.toPlain(value) * 2.0f * kControlFrames * inverseSampleRate;
        break;
    case kDepth:
        depthFrames.target = chorusTimeFrames(value, sampleRate);
        break;
    case kPreDelay:
        preDelayFrames.target = std::max(chorusTimeFrames(value, sampleRate), kShortestDelayFrames);
        break;
    case kWidth:
        narrowing.target = 0.5f - 0.5f * value;
        reapplyParameter(kMix);
        break;
    case kLowCut:
        // Presets rely on the filter sitting an octave above the frequency shown.
        lowCutCoefficient.target = onePoleCoefficientTimesPeriod(
            value < kLowCutOffBelow ? kLowCutOffHz : 2.0f * kvTypeFreqLowInterpolated.toPlain(value));
        break;
    case kMode:
        layout.voices = static_cast<Voices>(kVoicesType.toStep(value));
        break;
    case kLfoWave:
        layout.sineWave = kWaveType.toStep(value) != 0;
        break;
    case kMix: {
        const float bow = (value - value * value) * kMixBow;
        dry.target = 1.0f - value + bow;
        wet.target = (value + bow) * kWetGain * (1.0f - getParameter(kWidth) * kWideWetCut);
        break;
    }
    }
}

float MultiChorus::sweepOfPair(int pair) const {
    const float triangle = std::abs(wrapPhase(static_cast<float>(pair) * layout.pairOffset() + lfoPhase, 1.0f));
    return layout.sineWave ? roundCorners(triangle) : triangle;
}

MultiChorus::Delays MultiChorus::parallelDelays() const {
    const float depth = depthFrames.current;
    const float base = preDelayFrames.current;
    const float first = sweepOfPair(0);
    const float second = sweepOfPair(1);
    const float third = sweepOfPair(2);

    // The third pair is steered even while it is silent, so that it sets off from where it should once it sounds.
    const float thirdDepth = depth * kThirdDepthShare;
    if (layout.voices == Voices::three) {
        // The middle voice sounds in both channels.
        const float middle = depth * second + base;
        return {depth * first + base,
                depth * third + base,
                middle,
                middle,
                thirdDepth * third + base,
                thirdDepth * (1.0f - third) + base};
    }

    const bool four = layout.voices == Voices::four;
    const float firstDepth = four && layout.sineWave ? depth * kFourSineFirstDepthShare : depth;
    const float secondDepth = four ? depth : depth * kSixSecondDepthShare;
    const float secondBase = layout.sineWave ? base : 0.5f * base + kStaggerSeconds * sampleRate;
    return {firstDepth * first + base,         firstDepth * (1.0f - first) + base,
            secondDepth * second + secondBase, secondDepth * (1.0f - second) + secondBase,
            thirdDepth * third + base,         thirdDepth * (1.0f - third) + base};
}

MultiChorus::Delays MultiChorus::cascadeDelays() const {
    const float depth = depthFrames.current;
    const float base = preDelayFrames.current;
    const float stagger = kStaggerSeconds * sampleRate;
    const float first = sweepOfPair(0);
    const float second = sweepOfPair(1);
    const float third = sweepOfPair(2);
    return {depth * first + base,
            depth * (1.0f - first) + base + stagger,
            depth * second + 0.5f * base + 1.0f,
            depth * (1.0f - second) + 0.5f * base + stagger,
            0.5f * depth * third + stagger,
            0.5f * depth * (1.0f - third) + stagger};
}

void MultiChorus::steerHeads() {
    for (RampedValue* value : {&lowCutCoefficient, &preDelayFrames, &depthFrames})
        value->glide(rampFactor * kControlFrames);
    lfoPhase = wrapPhase(lfoPhase + lfoIncrement, 1.0f);

    // A delay of 1 stands for the frame just written, which is at age 0 once it is written.
    const Delays delays = layout.isCascade() ? cascadeDelays() : parallelDelays();
    for (std::size_t index = 0; index < kHeads; ++index) {
        TapeHead& head = heads[index];
        head.steer(delays[index] - head.fraction - static_cast<float>(head.whole + 1), kControlFrames);
    }
}

inline Stereo MultiChorus::playPair(std::size_t pair, const Ring& firstLine, const Ring& secondLine) {
    TapeHead& first = heads[2 * pair];
    TapeHead& second = heads[2 * pair + 1];
    first.move(firstLine.length());
    second.move(secondLine.length());
    return {readBlendedPair(firstLine, first.whole, first.fraction),
            readBlendedPair(secondLine, second.whole, second.fraction)};
}

inline void MultiChorus::ageHeads() {
    // Both lines move on together, by one frame a frame, also under the heads that are not playing.
    for (TapeHead& head : heads)
        head.age(leftLine.length());
}

inline Stereo MultiChorus::playParallel(Stereo input) {
    const Stereo sent = input * inputGain.current;
    leftLine.push(sent.left());
    rightLine.push(sent.right());
    ageHeads();
    const float secondGain = layout.voices == Voices::three ? 0.5f : 1.0f;
    const Stereo sum = playPair(0, leftLine, rightLine) + playPair(1, leftLine, rightLine) * secondGain;
    return layout.voices == Voices::six ? sum + playPair(2, leftLine, rightLine) : sum;
}

inline Stereo MultiChorus::playCascade(Stereo input) {
    const float both = input.left() + input.right();
    leftLine.push(inputGain.current * 0.5f * both);
    ageHeads();
    const Stereo early = playPair(2, leftLine, leftLine);
    rightLine.push(inputGain.current * kCascadeGain * (both + early.left() + early.right()));
    return playPair(0, rightLine, rightLine) + playPair(1, rightLine, rightLine);
}

template <bool Cascade>
void MultiChorus::render(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        advanceRamps(inputGain, narrowing, dry, wet);
        if (--controlCountdown == 0) {
            steerHeads();
            controlCountdown = kControlFrames;
        }
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const Stereo high = crossover.process(input, lowCutCoefficient.current);
        const Stereo sum = (Cascade ? playCascade(high) : playParallel(high)) + kAntiDenormal;
        const Stereo voices(wetLeft.process(sum.left(), kEmphasis), wetRight.process(sum.right(), kEmphasis));

        // The low band passes at its full level, the rest of the dry signal at the dry gain.
        const Stereo output = blend(voices, voices.swapped(), narrowing.current) * wet.current +
                              (input - crossover.low) * dry.current + crossover.low;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

void MultiChorus::processBlock(const StereoBlock& block) {
    if (layout != lastLayout) {
        // The heads rush to their new places while the voices fade in again.
        lastLayout = layout;
        wet.current = 0.0f;
    }
    // While the gains ramp the tail neither counts down nor starts over: it runs once they have settled.
    if (rampsHoldTail(rampedInLastBlock)) {
        block.flags &= ~kvProcessTailDone;
    } else if (tailHasEnded(block)) {
        lfoPhase = std::fmod(static_cast<float>(block.frames) * lfoIncrement + lfoPhase, 1.0f);
        return;
    }
    rampedInLastBlock = beginRamps(inputGain, narrowing, dry, wet);
    if (layout.isCascade())
        render<true>(block);
    else
        render<false>(block);
}

} // namespace Nimb::T7M
