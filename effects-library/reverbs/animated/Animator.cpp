/*
 * Mixes the untouched signal with a filtered copy of it, each under its own gain that follows a
 * shape through the cycle. In every frame the phase gives two shape values, the depths scale them,
 * a one-pole filter smooths them into the running gains, and the ramped balance levels weigh the
 * two paths. The balance is worked out from the stored depth, so setBalance must be called again
 * after setDepth. The smoothing and the colour filters depend on the sample rate and must be set
 * again when it changes.
 */
#include "effects-library/reverbs/animated/Animator.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Denormals.h"
#include "effects-library/framework/Levels.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/reverbs/animated/StereoFiltering.h"

#include <cmath>

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

struct Colour {
    float highpassHz;
    float lowpassHz;
    float shelfHz;
    float shelfSlope;
    /// The shelf gives twice this.
    float shelfDb;
    // Handed to the shelf as its output gain, so it affects the coloured path alone.
    float outputDb;
};

constexpr Colour kColours[] = {
    {1000.0f, 11000.0f, 1600.0f, 0.7f, 9.0f, 0.0f}, // Higher
    {800.0f, 20000.0f, 600.0f, 1.2f, 9.0f, -12.0f}, // High
    {200.0f, 20000.0f, 3000.0f, 2.0f, -9.0f, 0.0f}, // Low
    {300.0f, 3000.0f, 1500.0f, 0.7f, -6.0f, 3.0f},  // Lower
};
constexpr float kHighpassQ = 0.4f;
constexpr float kLowpassQ = 0.3f;
/// Smoothing moves the gains' corner from this at 0 down by this factor, to 2 Hz, at 1.
constexpr float kLeastSmoothingHz = 500.0f;
constexpr float kSmoothingRange = 0.004f;
/// The coloured path reaches its full depth at two thirds of the direct one's.
constexpr float kColouredDepthScale = 1.5f;

// One subtraction brings the phase back below 1 only while the increment is no more than a whole
// cycle per frame.
void advancePhase(float& phase, float increment) {
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

} // namespace

void Animator::reset(float sampleRate) {
    for (kvBiquad* filter : {&colourHighpass, &colourLowpass, &colourShelf})
        filter->reset(sampleRate);
    snap();
    directGain = colouredGain = 1.0f;
    freePhase = 0.0f;
}

// Works on a copy of the table's row, so the exchange leaves the shared table as it was.
void Animator::setShapes(int mode, bool exchanged) {
    shapes = shapesOfMode(mode);
    if (exchanged)
        std::swap(shapes.direct, shapes.coloured);
}

void Animator::setColour(int choice, float sampleRate) {
    const Colour& colour = Fendrel::Dsp::clampedEntry(kColours, choice);
    colourHighpass.setHighpass(colour.highpassHz, kHighpassQ, 1.0f, sampleRate, false);
    colourLowpass.setLowpass(colour.lowpassHz, kLowpassQ, 1.0f, sampleRate, false);
    colourShelf.setHighShelf(colour.shelfHz, decibelsToLevel(colour.shelfDb), colour.shelfSlope,
                             decibelsToLevel(colour.outputDb), sampleRate, false);
}

// The corner falls by equal ratios: 500 Hz at 0, about 32 Hz at 0.5 and 2 Hz at 1.
void Animator::setSmoothing(float amount, float sampleRate) {
    const float cornerHz = kLeastSmoothingHz * std::pow(kSmoothingRange, amount);
    smoothing = onePoleCoefficient(cornerHz / sampleRate);
}

// A depth of 0.5 gives the coloured path 0.75, and from about 0.67 upwards it stays at 1.
void Animator::setDepth(float depth) {
    directDepth = depth;
    colouredDepth = std::min(1.0f, kColouredDepthScale * depth);
}

void Animator::setBalance(float balance) {
    colouredLevel.target = std::min(1.0f, 2.0f * balance);
    // At low depths the coloured path is all but silent, so the balance must not take the direct one away.
    const float kept = std::max(0.0f, 1.0f - 2.0f * directDepth);
    // Both levels are 1 at a balance of 0.5, where the two formulas for the direct path meet. With
    // a depth of 0.25, kept is 0.5, so a balance of 1 still leaves the direct path at 0.5; from a
    // depth of 0.5 upwards it fades out entirely.
    directLevel.target = balance < 0.5f ? 1.0f : (1.0f - kept) * 2.0f * (1.0f - balance) + kept;
}

void Animator::process(StereoSpan signal, const Timing& timing, float rampFactor) {
    directLevel.beginBlock(rampFactor);
    colouredLevel.beginBlock(rampFactor);
    const float increment = rate.cyclesPerFrame(timing);
    for (int frame = 0; frame < signal.frames; ++frame) {
        // Runs on even while the phase is locked to the host, so unlocking carries on from a
        // moving phase. When locked, a cycle of 4 beats at song position 6 gives phase 0.5.
        advancePhase(freePhase, increment);
        // A locked phase is read from the song position of each frame.
        const float phase =
            hostLocked
                ? std::fmod(static_cast<float>(frame) * timing.beatsPerSample + timing.beatPosition, rate.beats) /
                      rate.beats
                : freePhase;
        // The depth sets how far the shape can pull the direct path down from 1: at a depth of
        // 0.6, a shape value of 0 aims for 0.4. The coloured gain has no such floor, so a depth of
        // 0 takes it towards silence.
        directGain += (shapes.direct.at(phase) * directDepth + (1.0f - directDepth) - directGain) * smoothing;
        colouredGain += (shapes.coloured.at(phase) * colouredDepth - colouredGain) * smoothing;

        // The filters change these copies in place, while the direct path still needs the
        // unfiltered frame below.
        float left = signal.left[frame];
        float right = signal.right[frame];
        filterRamped(colourHighpass, left, right);
        filterRamped(colourLowpass, left, right);
        filterRamped(colourShelf, left, right);
        signal.set(frame, directLevel.next() * directGain * signal[frame] +
                              colouredLevel.next() * colouredGain * Stereo(left, right));
    }
    // A gain that glides towards 0 would otherwise shrink into denormal numbers, which can slow
    // the processor.
    directGain = Fendrel::Dsp::flushDenormal(directGain);
    colouredGain = Fendrel::Dsp::flushDenormal(colouredGain);
}

} // namespace Nimb::T7M::AnimatedReverbSections
