/*
 * Filters two channels with a low-pass or a high-pass, chosen by which side of the centre the
 * position lies on. A new position sets off a glide, and the kernels advance it call by call; when
 * it reaches another table entry, that side's coefficients are worked out again. Three smoothed
 * values hide the switches: one fades between dry and filtered sound, one between the two filters,
 * and one silences a closed low-pass. The kernel pointer depends on the blend and the mode, so it
 * is chosen again after either changes.
 */
#include "effects-library/delays/dj/DJFilter.h"

#include "dsp/maths/Clamp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace Nimb::T7M {
namespace {

constexpr float kLowestHz = 60.0f;
constexpr float kHighestHz = 20000.0f;
constexpr float kLowestQ = 0.7f;
constexpr float kHighestQ = 3.0f;
constexpr int kResonanceSteps = 15;
// Positions from 0.495 to 0.505 count as the centre and bypass the filter, so the knob need not
// hit 0.5 exactly.
constexpr float kCentreLow = 0.495f;
constexpr float kCentreHigh = 0.505f;
constexpr float kHighestPosition = 0.992f;
/// A new position is reached over this long.
constexpr double kPositionRampSeconds = 0.2;
/// A smoothed value lands on its target within a hundredth of its travel, or two steps of the float's resolution.
constexpr float kLandingShareOfTravel = 0.01f;

/// The cutoffs rise in equal ratios to 18222 Hz at the last but one entry; the last is the highest.
constexpr double kLastRisingHz = 18222.0;
constexpr double kLastRisingEntry = 126.0;

const auto kCutoffsHz = [] {
    std::array<float, 128> table{};
    for (std::size_t entry = 0; entry < table.size() - 1; ++entry)
        table[entry] =
            static_cast<float>(std::round(kLowestHz * std::pow(kLastRisingHz / kLowestHz, entry / kLastRisingEntry)));
    table.back() = kHighestHz;
    return table;
}();

} // namespace

void DJSmoothedValue::setTarget(float newTarget) {
    // A repeated target must not touch the threshold. Halfway from 0 to 1 it would shrink from
    // 0.01 to 0.005, and the glide would take longer to land.
    if (newTarget == target)
        return;
    target = newTarget;
    const float resolution = std::nextafter(std::abs(target), std::numeric_limits<float>::max()) - std::abs(target);
    threshold = std::max(2.0f * resolution, kLandingShareOfTravel * std::abs(target - value));
    if (std::abs(target - value) <= threshold)
        value = target;
}

// The value has to land exactly on its target, because isSettled compares for equality, and both
// the bypass shortcut and the choice of kernel wait for it.
void DJSmoothedValue::step() {
    const float next = value + (target - value) * coefficient;
    // After a very short travel, the steps round to nothing before the threshold is reached.
    value = std::abs(target - next) <= threshold || next == value ? target : next;
}

// From 1 to 0.5 in 4 steps, the calls of next give 1, 0.875, 0.75, 0.625 and 0.5. Each value is
// counted back from the target, so rounding does not build up and the last one is exact.
void DJLinearRamp::rampTo(float to, int steps) {
    target = to;
    remaining = steps;
    if (steps != 0) {
        step = (to - current) / static_cast<float>(steps);
    } else {
        current = to;
        step = 0.0f;
    }
}

// The design is done in double precision and only the results are rounded. The feedback terms
// arrive with their signs already turned, because tick adds them.
void DJBiquad::setCoefficients(double newB0, double newB1, double newB2, double newA1, double newA2) {
    b0 = static_cast<float>(newB0);
    b1 = static_cast<float>(newB1);
    b2 = static_cast<float>(newB2);
    a1 = static_cast<float>(newA1);
    a2 = static_cast<float>(newA2);
}

// The position picks a table entry, so a long glide changes the cutoff at most once per entry
// passed, and the costly tangent is needed only then.
bool DJFilter::Side::followPosition() {
    const float entry = Fendrel::Dsp::choiceEntry(kCutoffsHz, position.getCurrent());
    return std::exchange(cutoffHz, entry) != entry;
}

// The rate and q must be set before the coefficients, and the positions must be snapped before
// followPosition reads them. At rest the low-pass stands fully open and the high-pass at its
// lowest cutoff.
void DJFilter::setSampleRate(float newSampleRate) {
    sampleRate = newSampleRate;
    rampLength = static_cast<int>(kPositionRampSeconds * sampleRate);
    for (DJSmoothedValue* value : {&wetAmount, &outputGain, &blend})
        value->setSampleRate(sampleRate);
    wetAmount.jumpTo(0.0f);
    outputGain.jumpTo(1.0f);
    blend.jumpTo(0.5f);
    bypassed = true;
    lowPassMode = holdLevel = false;

    q = kLowestQ;
    lowPass.position.snapTo(1.0f);
    highPass.position.snapTo(0.0f);
    for (Side* side : {&lowPass, &highPass}) {
        side->followPosition();
        side->biquad.clear();
    }
    setLowPassCoefficients();
    setHighPassCoefficients();
    chooseKernel();
}

// Only the target moves here. The filter keeps running until the fade to dry has ended, which
// process checks.
void DJFilter::setBypassed(bool shouldBypass) {
    bypassed = shouldBypass;
    wetAmount.setTarget(bypassed ? 0.0f : 1.0f);
}

void DJFilter::setHoldLevel(bool shouldHold) {
    holdLevel = shouldHold;
    updateCutoffs();
}

void DJFilter::setResonance(float value) {
    // The 16 settings lie about 0.153 apart in Q: step 0 gives 0.7 and step 15 gives 3.0.
    const auto step = static_cast<float>(Fendrel::Dsp::choiceIndex(value, kResonanceSteps + 1));
    q = kLowestQ + step * ((kHighestQ - kLowestQ) / kResonanceSteps);
    if (lowPassMode)
        setLowPassCoefficients();
    else
        setHighPassCoefficients();
}

void DJFilter::setPosition(float position) {
    setBypassed(position >= kCentreLow && position <= kCentreHigh);
    // In the centre, the mode, blend and glides stay as they were, so the fade to dry is made with
    // the filter last in use. Elsewhere each half of the travel is stretched to its own range:
    // 0.25 sets the low-pass to 0.5, 0.75 sets the high-pass to 0.5, and the cap of 0.992 gives
    // 0.984.
    if (!bypassed) {
        lowPassMode = position < kCentreLow;
        blend.setTarget(lowPassMode ? 0.0f : 1.0f);
        if (lowPassMode)
            lowPass.position.rampTo(2.0f * position, rampLength);
        else
            highPass.position.rampTo(2.0f * (std::min(position, kHighestPosition) - 0.5f), rampLength);
    }
    updateCutoffs();
    updateOutputGain();
    chooseKernel();
}

double DJFilter::warpOf(const Side& side) const {
    // Closer to half the rate the sections' float feedback terms leave the stable range, from 0.49994 of the rate at
    // every resonance step; past half the rate the tangent turns negative. The cutoffs reach this only at rates below
    // 40 kHz.
    constexpr double kHighestShareOfRate = 0.4999;
    // At 32 kHz the limit is 15996.8 Hz, so the top entry of 20000 Hz is held there.
    return std::tan(std::numbers::pi * std::min<double>(side.cutoffHz, kHighestShareOfRate * sampleRate) / sampleRate);
}

void DJFilter::setLowPassCoefficients() {
    // The bilinear transform in its tangent form: w is the warped cutoff, k its share of the resonance.
    const double w = warpOf(lowPass);
    const double k = w / q;
    const double n = 1.0 / (1.0 + k + w * w);
    // The three input terms add up to 4w²n, as does one minus both feedback terms, so the gain at
    // 0 Hz is 1 at any resonance. At w = 1 and q = 0.7, the first feedback term is 0 and the
    // second about -0.167.
    lowPass.biquad.setCoefficients(w * w * n, 2.0 * w * w * n, w * w * n, -2.0 * (w * w - 1.0) * n,
                                   -(1.0 - k + w * w) * n);
}

void DJFilter::setHighPassCoefficients() {
    const double w = warpOf(highPass);
    const double k = w / q;
    const double n = 1.0 / (1.0 + k + w * w);
    // The feedback terms match the low-pass's for the same w and q. Here the gain is 1 at half the
    // sample rate instead.
    highPass.biquad.setCoefficients(n, -2.0 * n, n, -2.0 * (w * w - 1.0) * n, -(1.0 - k + w * w) * n);
}

void DJFilter::updateCutoffs() {
    const bool blending = !blend.isSettled();
    // A side that is not heard does not follow its position. It keeps its old cutoff, so the
    // change is noticed once it comes into use. The two results are kept apart because a single
    // "or" would skip the high-pass whenever the low-pass had moved.
    const bool lowPassMoved = (lowPassMode || blending) && lowPass.followPosition();
    const bool highPassMoved = (!lowPassMode || blending) && highPass.followPosition();
    if (outputGain.current() > 0.0f) {
        if (lowPassMoved)
            setLowPassCoefficients();
        if (highPassMoved)
            setHighPassCoefficients();
    }
    if (lowPassMoved || highPassMoved)
        updateOutputGain();
}

void DJFilter::updateOutputGain() {
    // The high-pass stops short of the top of the table, so only the low-pass ever closes.
    const bool closed = !bypassed && lowPassMode && lowPass.cutoffHz == kLowestHz;
    outputGain.setTarget(closed && !holdLevel ? 0.0f : 1.0f);
}

// Both filters run while the blend moves, since each output sample then needs a share of both.
void DJFilter::chooseKernel() {
    if (!blend.isSettled())
        kernel = &DJFilter::blendKernel;
    else
        kernel = lowPassMode ? &DJFilter::lowPassKernel : &DJFilter::highPassKernel;
}

bool DJFilter::glide(Side& side) {
    if (!side.position.isRunning())
        return false;
    side.position.next();
    updateCutoffs();
    return true;
}

float DJFilter::lowPassKernel(float input, int channel) {
    glide(lowPass);
    return lowPass.biquad.tick(input, channel);
}

float DJFilter::highPassKernel(float input, int channel) {
    glide(highPass);
    return highPass.biquad.tick(input, channel);
}

float DJFilter::blendKernel(float input, int channel) {
    // The high-pass's position waits until the low-pass's has finished, so a single call never
    // moves both.
    if (!glide(lowPass))
        glide(highPass);
    const float low = lowPass.biquad.tick(input, channel);
    const float high = highPass.biquad.tick(input, channel);
    blend.tick();
    // Once the blend lands, it is exactly 0 or 1, so this result equals that of the single filter
    // and the change of kernel makes no jump.
    chooseKernel();
    return low + (high - low) * blend.current();
}

void DJFilter::process(const float* const* inputs, float* const* outputs, int frames) {
    // Both conditions are needed: while the wet amount still falls, the filtered sound is part of
    // the output. Channels filtered in place need no copy.
    if (bypassed && wetAmount.isSettled()) {
        for (const int channel : {0, 1})
            if (outputs[channel] != inputs[channel])
                std::copy_n(inputs[channel], frames, outputs[channel]);
        return;
    }
    for (int frame = 0; frame < frames; ++frame) {
        const float left = inputs[0][frame];
        const float right = inputs[1][frame];
        // The kernel is looked up for each channel, as the call for the left one may already have
        // replaced it.
        const float filteredLeft = (this->*kernel)(left, 0);
        const float filteredRight = (this->*kernel)(right, 1);
        wetAmount.tick();
        outputGain.tick();
        outputs[0][frame] = outputGain.current() * (left + (filteredLeft - left) * wetAmount.current());
        outputs[1][frame] = outputGain.current() * (right + (filteredRight - right) * wetAmount.current());
    }
}

} // namespace Nimb::T7M
