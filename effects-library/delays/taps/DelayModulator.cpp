#include "effects-library/delays/taps/DelayModulator.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/generators/Random.h"

#include <cmath>
#include <cstdint>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;

/// The pitch shifter's two reads cross over a window of twice this.
constexpr float kHalfWindowSeconds = 0.033f;
/// Twice the natural logarithm of 2, to the precision that sets the pitch.
constexpr float kTwoLnTwo = 1.38629f;
/// A hold value is a 15-bit integer scaled to 0..1.
constexpr std::uint32_t kHoldSteps = 32767u;
/// The generator's 23-bit state loses its low bits to give one.
constexpr int kHoldShift = 8;
/// The sweep's depth follows the fourth power of Depth's distance from the middle, up to a second at either end.
constexpr float kDepthLawPower = 4.0f;

} // namespace

void DelayModulator::prepare(float newSampleRate) {
    sampleRate = newSampleRate;
    line.resize(static_cast<int>(sampleRate));
    halfWindowFrames = std::floor(kHalfWindowSeconds * sampleRate);
    phase = holdOld = holdNew = pitchAge = 0.0f;
}

void DelayModulator::setDepth(float value) {
    // The read speed at the top of the LFO is 2^(1 - 2 value), from an octave up to an octave down.
    const float speed = std::exp((0.5f - value) * kTwoLnTwo);
    pitchStep = 1.0f - speed;
    pitchSweep = 1.0f - 1.0f / speed - (1.0f - speed);
    depthFrames.target = std::pow(1.0f - 2.0f * value, kDepthLawPower) * sampleRate;
}

void DelayModulator::beginBlock(float rampFactor) {
    if (mode == Mode::off)
        depthFrames.snap();
    depthFrames.beginBlock(rampFactor);
    // At rest the LFO stands at its top, where the pitch is the one shown.
    if (increment == 0.0f)
        phase = 0.5f;
}

float DelayModulator::process(float input) {
    line.push(input);
    const float lfoValue = nextLfoValue();
    return mode == Mode::pitch ? shiftPitch(lfoValue) : line.readLinear(lfoValue * depthFrames.next());
}

float DelayModulator::nextLfoValue() {
    phase += increment;
    if (phase >= 1.0f) {
        phase -= 1.0f;
        if (mode == Mode::sampleAndHold) {
            holdOld = holdNew;
            holdNew = nextHoldValue();
        }
    }
    const float triangle = phase <= 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
    switch (mode) {
    case Mode::square:
        return triangle;
    case Mode::sampleAndHold:
        return blend(holdOld, holdNew, phase);
    case Mode::saw:
        return 4.0f * (phase * phase - phase) + 1.0f;
    default:
        return (3.0f - 2.0f * triangle) * (triangle * triangle);
    }
}

float DelayModulator::nextHoldValue() {
    float draw = 0.0f;
    kvRandom::fillRaw(kvRandom::threadState(), {&draw, 1});
    return static_cast<float>(static_cast<std::uint32_t>(draw) >> kHoldShift) * (1.0f / kHoldSteps);
}

float DelayModulator::shiftPitch(float lfoValue) {
    const float windowFrames = 2.0f * halfWindowFrames;
    pitchAge = pitchAge + pitchStep + pitchSweep * lfoValue;
    if (pitchAge < 0.0f)
        pitchAge += windowFrames;
    else if (pitchAge >= windowFrames)
        pitchAge -= windowFrames;

    // Both heads take the same fraction of a frame; the other one is half a window away.
    const auto whole = static_cast<int>(pitchAge);
    const float fraction = pitchAge - static_cast<float>(whole);
    const int halfWindow = static_cast<int>(halfWindowFrames);
    const int otherWhole = whole + (whole < halfWindow ? halfWindow : -halfWindow);
    const float near = blend(line[whole], line[whole + 1], fraction);
    const float far = blend(line[otherWhole], line[otherWhole + 1], fraction);
    const float nearnessToEdge = std::abs(pitchAge * (2.0f / windowFrames) - 1.0f);
    return near + (far - near) * (3.0f - 2.0f * nearnessToEdge) * (nearnessToEdge * nearnessToEdge);
}

} // namespace Nimb::T7M
