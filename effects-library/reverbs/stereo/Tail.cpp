#include "effects-library/reverbs/stereo/Tail.h"

namespace Nimb::T7M::StereoReverbEngine {
namespace {

constexpr AllpassChains::Lengths kLengths = {{
    {487, 719, 1069, 1567, 2309, 3407},
    {509, 761, 1123, 1657, 2447, 3607},
    {659, 971, 1433, 2113, 3119, 4603},
    {739, 1093, 1613, 2381, 3511, 5179},
}};
constexpr AllpassChains::Coefficients kCoefficients = {0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};

/// The size's share of the full lengths times the rate, over 48 kHz as a product: the lengths follow its rounding.
float scaleLengths(float size, float sampleRate) {
    constexpr float kInverseNominalRate = 2.0833333e-5f;
    return lengthScale(size) * sampleRate * kInverseNominalRate;
}

/// The settings until the effect applies its own. The crossovers are fractions of half the rate.
constexpr float kStartingLowCrossover = 0.01f;
constexpr float kStartingHighCrossover = 0.9f;
constexpr float kStartingAmbience = 0.5f;

/// The even branches belong to the left channel and the odd ones to the right. Each side weighs the sum of its two
/// branches, taps and ends apart.
Stereo sumSides(Quad branches) {
    const auto values = branches.toArray();
    return {values[0] + values[2], values[1] + values[3]};
}

} // namespace

Tail::Tail() : branches(kLengths, scaleLengths) {}

void Tail::prepare(float newSampleRate) {
    sampleRate = networkRate(newSampleRate);
    branches.prepare(sampleRate, 0);
    decay.reset();
    branchOut = 0.0f;

    size = density = 1.0f;
    times = {};
    decay.setTimes(times);
    setLowCrossover(kStartingLowCrossover);
    setHighCrossover(kStartingHighCrossover);
    setAmbience(kStartingAmbience);
    settle();
}

void Tail::clear() {
    branches.clear();
    decay.reset();
    branchOut = 0.0f;
    fade.mute();
}

void Tail::setTime(float time) {
    times.main = time;
    decay.setTimes(times);
}

void Tail::setLowTime(float time) {
    times.low = time;
    decay.setTimes(times);
}

void Tail::setHighTime(float time) {
    times.high = time;
    decay.setTimes(times);
}

void Tail::setAmbience(float ambience) {
    tapWeight = crossfadeGain(ambience);
    endWeight = crossfadeGain(1.0f - ambience);
}

void Tail::setDensity(float newDensity) {
    density = newDensity;
    fade.requestChange();
}

void Tail::setSize(float newSize) {
    size = newSize;
    fade.requestChange();
}

void Tail::settle() {
    fade.prepare(sampleRate);
    applyShape();
}

void Tail::applyShape() {
    branches.setCoefficients(kCoefficients, density);
    branches.setSize(size);
}

void Tail::process(StereoSpan signal) {
    for (int frame = 0; frame < signal.frames; ++frame) {
        const float gain = fade.isFading() ? fade.nextGain() : 1.0f;
        const Quad input(signal.left[frame], signal.right[frame], signal.left[frame], signal.right[frame]);
        const auto [tap, end] = branches.process(decay.process(mixBranches(branchOut.toArray())) + input, gain);
        signal.set(frame, tapWeight * sumSides(tap) + endWeight * sumSides(branchOut));
        branchOut = end;
    }

    decay.endBlock();
    if (fade.endBlock())
        applyShape();
}

} // namespace Nimb::T7M::StereoReverbEngine
