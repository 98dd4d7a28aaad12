#include "effects-library/delays/taps/DelayModulator.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/generators/Random.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::smoothStep;

/// The pitch shifter's two reads cross over a window of twice this.
constexpr float kHalfWindowSeconds = 0.033f;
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
    const float octavesDown = 1.0f - 2.0f * value;
    const float speed = std::exp2(octavesDown);
    pitchStep = 1.0f - speed;
    pitchSweep = speed - 1.0f / speed;
    depthFrames.target = std::pow(octavesDown, kDepthLawPower) * sampleRate;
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
            holdNew = kvRandom::unipolar();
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
        return smoothStep(triangle);
    }
}

float DelayModulator::shiftPitch(float lfoValue) {
    const float windowFrames = 2.0f * halfWindowFrames;
    pitchAge += pitchStep + pitchSweep * lfoValue;
    if (pitchAge < 0.0f)
        pitchAge += windowFrames;
    else if (pitchAge >= windowFrames)
        pitchAge -= windowFrames;

    const float otherAge = pitchAge + (pitchAge < halfWindowFrames ? halfWindowFrames : -halfWindowFrames);
    const float nearnessToEdge = std::abs(pitchAge / halfWindowFrames - 1.0f);
    return blend(line.readLinear(pitchAge), line.readLinear(otherAge), smoothStep(nearnessToEdge));
}

} // namespace Nimb::T7M
