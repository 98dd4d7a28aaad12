#include "effects-library/delays/dj/EchoEngines.h"

#include "effects-library/framework/OnePoleCoefficient.h"

#include <cmath>

namespace Nimb::T7M::DJ {
namespace {

using Fendrel::Dsp::clampedEntry;

constexpr float kSpiralLowCutsHz[] = {200.0f, 300.0f, 400.0f};
constexpr float kSpiralHighCutsHz[] = {10000.0f, 12000.0f, 14000.0f};
constexpr float kSpiralSignalLevel = 0.05f;
/// While the spiral hears a signal its extra feedback glides in at 4 Hz; it lets go this long after the signal ends.
constexpr float kExtraFeedbackGlideHz = 4.0f;
constexpr double kSpiralHoldSeconds = 0.02;
/// A crossfading tap moves to a new time over this long.
constexpr float kTapCrossfadeSeconds = 0.02f;
/// A gliding tap moves by this many frames a frame at 48 kHz, and in proportion at other rates.
constexpr float kGlideVoicedRate = 48000.0f;
constexpr float kGlideFramesPerFrame = 0.35f;

constexpr float kSweepCutoffsHz[] = {40, 80, 140, 244, 427, 748, 1308, 2287, 4000};
/// The high-pass sweep starts from 244 Hz and moves ten entries in 2 L + 1 seconds, for the length choice L. The filter
/// is retuned once the sweep has moved a tenth of an entry.
constexpr float kSweepFirstEntry = 3.0f;
constexpr float kSweepEntriesPerLength = 10.0f;
constexpr float kLeastRetuneEntries = 0.1f;

/// The time sweep begins with a beat divided by each of these...
constexpr int kSweepDivisors[] = {256, 224, 192, 160, 128, 112, 96, 80, 64, 60, 56, 52, 48, 44, 40, 36,
                                  32,  30,  28,  26,  24,  22,  20, 18, 16, 15, 14, 13, 12, 11, 10, 9};

/// ...and then dwells on each of these times for some entries.
struct Plateau {
    double beats;
    int entries;
};
constexpr Plateau kSweepPlateaus[] = {{0.125, 4}, {0.25, 16}, {0.5, 12}, {1, 8}, {2, 8}, {3, 8}, {4, 8}};
/// The time sweep moves on at each thirty-second note.
constexpr float kSweepStepBeats = 0.125f;

/// A loop is due once nearly all of it has passed, however the frames fall.
constexpr float kDueShareOfLoop = 0.99f;

/// A parabola with unit slope at 0 that levels off at 0.9.
float softClip(float input) {
    constexpr float kCeiling = 0.9f;
    const float scaled = input / kCeiling;
    if (std::abs(scaled) > 2.0f)
        return scaled > 0.0f ? kCeiling : -kCeiling;
    const float sign = scaled > 0.0f ? 1.0f : scaled < 0.0f ? -1.0f : 0.0f;
    return (std::abs(scaled) - 0.25f * (scaled * scaled)) * sign * kCeiling;
}

Stereo softClip(Stereo input) {
    return {softClip(input.left()), softClip(input.right())};
}

Stereo throughOnePole(kvBiquad& filter, Stereo input) {
    float left = 0.0f;
    float right = 0.0f;
    filter.processOnePoleStereo(input.left(), input.right(), left, right);
    return {left, right};
}

} // namespace

void CrossfadingTap::prepare(float sampleRate, int delayFrames) {
    oldFrames = newFrames = delayFrames;
    fade = 0.0f;
    fadeStep = 1.0f / (kTapCrossfadeSeconds * sampleRate);
}

void GlidingTap::prepare(float sampleRate, int delayFrames) {
    frames = static_cast<float>(delayFrames);
    glideRate = sampleRate / kGlideVoicedRate * kGlideFramesPerFrame;
}

Stereo GlidingTap::read(const DJLine& line, int delayFrames, bool audible) {
    const auto target = static_cast<float>(delayFrames);
    if (!audible)
        frames = target;
    else if (std::abs(target - frames) > glideRate)
        frames += std::copysign(glideRate, target - frames);
    const auto whole = static_cast<int>(frames);
    return Fendrel::Dsp::weighedBlend(line.behind(whole), line.behind(whole + 1), frames - static_cast<float>(whole));
}

void SpiralLoop::reset(float sampleRate) {
    lowCut.reset(sampleRate);
    highCut.reset(sampleRate);
    extraFeedback = 0.0f;
    coefficient = onePoleCoefficient(kExtraFeedbackGlideHz / sampleRate);
    holdFrames = static_cast<int>(kSpiralHoldSeconds * sampleRate);
    holdLeft = 0;
}

void SpiralLoop::setResonance(int choice, float sampleRate) {
    lowCut.setOnePoleHighpass(clampedEntry(kSpiralLowCutsHz, choice), sampleRate, false);
    highCut.setOnePoleLowpass(clampedEntry(kSpiralHighCutsHz, choice), sampleRate, false);
}

Stereo SpiralLoop::process(Stereo echo, float feedback, Stereo input) {
    const Stereo dulled = throughOnePole(highCut, echo * (feedback + extraFeedback) + input);
    // Each cut gives half of what is written. Halving each before they are added rounds differently from halving
    // their sum once the loop has died away into the smallest floats.
    const Stereo output = softClip(throughOnePole(lowCut, dulled) * 0.5f + dulled * 0.5f);
    if (std::abs(output.left()) > kSpiralSignalLevel) {
        holdLeft = holdFrames;
        extraFeedback += (extraFeedbackTarget - extraFeedback) * coefficient;
    } else if (holdLeft > 0) {
        --holdLeft;
    } else {
        extraFeedback -= extraFeedback * coefficient;
    }
    return output;
}

void HighpassSweep::restart() {
    position = kSweepFirstEntry;
    appliedPosition = -1.0f;
}

void HighpassSweep::setLength(int lengthChoice, float sampleRate) {
    increment = kSweepEntriesPerLength / (static_cast<float>(2 * lengthChoice + 1) * sampleRate);
}

void HighpassSweep::advance() {
    // Beyond the last entry the cutoff stays at its 4 kHz.
    position += increment;
}

std::optional<float> HighpassSweep::takeNewCutoff() {
    if (position <= appliedPosition + kLeastRetuneEntries)
        return std::nullopt;
    appliedPosition = position;
    return std::lerp(clampedEntry(kSweepCutoffsHz, position), clampedEntry(kSweepCutoffsHz, position + 1.0f),
                     position - std::floor(position));
}

bool GridWatch::crosses(float beat, float gridBeats) {
    const float phase = std::fmod(beat, gridBeats);
    const bool wrapped = phase < gridBeats / 2.0f && previousPhase > gridBeats / 2.0f;
    previousPhase = phase;
    return wrapped;
}

bool GridStart::isDueAfterLoop(float beat, float loopBeats, float beatsPerFrame) {
    if (!elapsedBeats) {
        const float phase = std::fmod(beat, loopBeats);
        elapsedBeats = phase < loopBeats / 2.0f ? phase : 0.0f;
    }
    *elapsedBeats += beatsPerFrame;
    return watch.crosses(beat, loopBeats) && *elapsedBeats >= kDueShareOfLoop * loopBeats;
}

double TimeSweep::beats() const {
    auto entry = static_cast<int>(index);
    if (entry < std::ssize(kSweepDivisors))
        return 1.0 / kSweepDivisors[entry];
    entry -= static_cast<int>(std::size(kSweepDivisors));
    for (const Plateau& plateau : kSweepPlateaus) {
        entry -= plateau.entries;
        if (entry < 0)
            return plateau.beats;
    }
    return std::rbegin(kSweepPlateaus)->beats;
}

bool TimeSweep::advance(float beat, float speed) {
    if (!watch.crosses(beat, kSweepStepBeats))
        return false;
    index += speed;
    return true;
}

} // namespace Nimb::T7M::DJ
