#include "effects-library/delays/echoes/DiffusedLine.h"

#include "effects-library/blocks/TempoDivisions.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr float kLargestSpreadSeconds = 0.04f;
constexpr float kLargestFeedback = 0.995f;

/// At full diffusion the sections fill 96 % of the shorter delay, so both reads lie beyond them.
constexpr float kLongestSectionShare = 0.4f;
constexpr float kSectionProportions[] = {0.3747f, 0.2823f, 0.7309f, 1.0f};

/// The line is half as long again as the longest time it plays, which leaves room for the late read's spread.
constexpr double kLineToLongestTime = 1.5;
/// High Damp's corner, in radians per second, rises with the cube of its position from the least; at the very top the
/// damping is off.
constexpr float kLeastDampingRadians = 5000.0f;
constexpr float kDampingSpanRadians = 95000.0f;
constexpr float kUndampedFrom = 0.98f;

} // namespace

void DiffusedLine::prepare(float newSampleRate, double lineSeconds, float newFadeStep) {
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / sampleRate;
    fadeStep = newFadeStep;
    line.resize(static_cast<int>(lineSeconds * sampleRate));
    damped = 0.0f;
}

void DiffusedLine::setShape(double timeFrames, float newDiffusion) {
    const auto fitted = static_cast<float>(halveUntilFits(timeFrames, (line.length() - 1) / kLineToLongestTime));
    // Age 0 is read before it is written, when it still holds what went in a whole line ago.
    const int time = std::max(static_cast<int>(fitted), 1);
    const auto spread = static_cast<int>(sampleRate * kLargestSpreadSeconds * newDiffusion);
    const Shape wanted{time + spread, time > spread ? time - spread : time, newDiffusion};
    changePending |= wanted != target;
    target = wanted;
}

void DiffusedLine::setFeedback(float value) {
    feedback = kLargestFeedback * value;
}

void DiffusedLine::setDamping(float value) {
    const float radiansPerSecond = kDampingSpanRadians * (value * value * value) + kLeastDampingRadians;
    dampingCoefficient = value < kUndampedFrom ? 1.0f - std::exp(-radiansPerSecond * inverseSampleRate) : 1.0f;
}

void DiffusedLine::snap() {
    shape = target;
    changePending = false;
    stage = Stage::playing;
    fade = 0.0f;
}

void DiffusedLine::beginBlock() {
    lateAge = shape.lateFrames;
    earlyAge = shape.earlyFrames;
    const float longestSection = static_cast<float>(earlyAge) * kLongestSectionShare * shape.diffusion;
    for (std::size_t section = 0; section < kSections; ++section)
        sectionAges[section + 1] =
            sectionAges[section] + static_cast<int>(kSectionProportions[section] * longestSection) + 1;
}

void DiffusedLine::advanceFade() {
    constexpr float kMargin = 0.001f;
    if (stage == Stage::fadingOut) {
        fade += fadeStep;
        if (fade > 1.0f - kMargin) {
            line.clear();
            snap();
            stage = Stage::fadingIn;
            fade = 1.0f;
        }
    } else {
        fade -= fadeStep;
        if (fade < kMargin) {
            stage = Stage::playing;
            fade = 0.0f;
        }
    }
}

} // namespace Nimb::T7M
