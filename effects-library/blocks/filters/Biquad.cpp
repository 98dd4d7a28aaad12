/*
 * Turns settings in Hz into the target coefficients that the filter runs on or glides towards. The
 * setters for second-order shapes convert frequency to an angle and q to a width, then setDesign
 * narrows the double result to float, while the one-pole setters write a single coefficient. Both
 * routes refresh the glide speed from the rate they are given. restart, reached through loadNow or
 * reset, copies the target into the gliding set and clears both channels.
 */
#include "effects-library/blocks/filters/Biquad.h"

#include "dsp/maths/Units.h"
#include "effects-library/framework/OnePoleCoefficient.h"

#include <algorithm>
#include <numbers>

namespace Nimb::T7M {
namespace {

constexpr float kGlideHz = 10.0f;

/// At a low sample rate a setting can lie beyond the Nyquist frequency, where every design is unstable.
double angleOf(float frequency, float sampleRate) {
    return 2.0 * std::numbers::pi * std::min(frequency, Fendrel::Dsp::kMaxCutoffRatio * sampleRate) / sampleRate;
}

} // namespace

void kvBiquad::setPeak(float frequency, float amplitude, float q, float outputGain, float sampleRate, bool loadNow) {
    // The division needs a q above zero. At an amplitude of 1 the peak's numerator equals its
    // denominator, which leaves just outputGain.
    setDesign(BiquadDesign::peak(angleOf(frequency, sampleRate), 1.0 / q, amplitude), outputGain, sampleRate, loadNow);
}

void kvBiquad::setLowShelf(float frequency, float amplitude, float q, float outputGain, float sampleRate,
                           bool loadNow) {
    const auto design = BiquadDesign::lowShelf(angleOf(frequency, sampleRate), 1.0 / q, amplitude);
    setDesign(design, outputGain, sampleRate, loadNow);
}

void kvBiquad::setHighShelf(float frequency, float amplitude, float q, float outputGain, float sampleRate,
                            bool loadNow) {
    const auto design = BiquadDesign::highShelf(angleOf(frequency, sampleRate), 1.0 / q, amplitude);
    setDesign(design, outputGain, sampleRate, loadNow);
}

void kvBiquad::setLowpass(float frequency, float q, float outputGain, float sampleRate, bool loadNow) {
    setDesign(BiquadDesign::lowpass(angleOf(frequency, sampleRate), 1.0 / q), outputGain, sampleRate, loadNow);
}

void kvBiquad::setHighpass(float frequency, float q, float outputGain, float sampleRate, bool loadNow) {
    setDesign(BiquadDesign::highpass(angleOf(frequency, sampleRate), 1.0 / q), outputGain, sampleRate, loadNow);
}

void kvBiquad::setOnePoleLowpass(float frequency, float sampleRate, bool loadNow) {
    setOnePole(false, frequency, sampleRate, loadNow);
}

void kvBiquad::setOnePoleHighpass(float frequency, float sampleRate, bool loadNow) {
    setOnePole(true, frequency, sampleRate, loadNow);
}

void kvBiquad::reset(float sampleRate) {
    // The target is left alone, so the filter comes back with its last design.
    setGlideSpeed(sampleRate);
    restart();
}

void kvBiquad::copyFrom(const kvBiquad& other, bool loadNow) {
    target = other.target;
    rampFactor = other.rampFactor;
    if (loadNow)
        restart();
}

void kvBiquad::setDesign(const BiquadDesign& design, float outputGain, float sampleRate, bool loadNow) {
    // The gain scales the feedforward terms alone: 0.5 halves the level at every frequency, while
    // the poles stay where the design put them.
    target = {static_cast<float>(design.b0 * outputGain), static_cast<float>(design.b1 * outputGain),
              static_cast<float>(design.b2 * outputGain), static_cast<float>(design.a1), static_cast<float>(design.a2)};
    setGlideSpeed(sampleRate);
    if (loadNow)
        restart();
}

void kvBiquad::setOnePole(bool highpass, float frequency, float sampleRate, bool loadNow) {
    // The kind switches at once even without loadNow; just the coefficient can glide. The other
    // target terms keep their earlier values, as the one-pole calls read b1 alone.
    onePoleHighpass = highpass;
    // A corner past half the rate is held where the plain one-pole would run away.
    target.b1 = std::min(onePoleCoefficient(frequency / sampleRate), kLargestStableOnePole);
    setGlideSpeed(sampleRate);
    if (loadNow)
        restart();
}

void kvBiquad::setGlideSpeed(float sampleRate) {
    rampFactor = sampleRate > 0.0f ? onePoleCoefficient(kGlideHz / sampleRate) : 1.0f;
}

void kvBiquad::restart() {
    // The target must be written before this runs. The states were built up under the old poles
    // and would ring on through the new design if they were kept.
    current = target;
    leftState = rightState = {};
}

} // namespace Nimb::T7M
