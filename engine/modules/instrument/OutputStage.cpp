#include "engine/modules/instrument/OutputStage.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Denormals.h"
#include "dsp/maths/FiniteBlock.h"
#include "dsp/maths/PanLaws.h"
#include "dsp/smoothing/Glide.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace Mvn {
namespace {

using Fendrel::Dsp::Dezipper;
using Fendrel::Dsp::glide;
using Fendrel::Dsp::samplesAt;
using Fendrel::Dsp::setSamplesAt;

constexpr float kSmoothingMs = 20.0f;
constexpr float kFadeSeconds = 1.0f;

/// The processed signal over the input: crossfaded by `amount`, or at the level `amount` with the input kept whole.
template <bool crossfade, typename Value>
Value overInput(Value processed, Value input, Value amount) {
    if constexpr (crossfade)
        return (processed - input) * amount + input;
    else
        return amount * processed + input;
}

/// `value == 1`, as one test of its bits: no other float equals 1.
bool isOne(float value) {
    return std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(1.0f);
}

} // namespace

void OutputStage::setSampleRate(float sampleRate) {
    for (Dezipper* smoother : {&leftGain, &rightGain, &wet})
        smoother->setTime(kSmoothingMs, sampleRate);
}

void OutputStage::setPan(float pan) {
    const Fendrel::Dsp::PanGains gains = Fendrel::Dsp::sinePanGains(pan, 1.0f / fastSinHalfPi(0.5f));
    panLeftGain = gains.left;
    panRightGain = gains.right;
    gainsMoved = true;
}

void OutputStage::snap() {
    aimGains();
    for (Dezipper* smoother : {&leftGain, &rightGain, &wet})
        smoother->snap();
}

void OutputStage::settle() {
    // A settled smoother stands at its target already, and most control periods find all three so.
    const auto settleGliding = [](Dezipper& smoother) {
        if (!smoother.isSettled())
            smoother.settle();
    };
    settleGliding(leftGain);
    settleGliding(rightGain);
    settleGliding(wet);
}

void OutputStage::startFade(float sampleRate) {
    fade.start(1.0f, 0.0f, Fendrel::Dsp::truncateTo(sampleRate * kFadeSeconds, 0, std::numeric_limits<int>::max()));
    fadeRunning = fade.isRunning();
}

bool OutputStage::holdsStill() {
    // Gains that stand at targets that have not moved need no aiming.
    if (gainsMoved || !leftGain.isSettled() || !rightGain.isSettled())
        aimGains();
    return leftGain.isSettled() && rightGain.isSettled() && (mix == Mix::WetOnly || wet.isSettled());
}

void OutputStage::process(const float* const* dry, float* const* outputs, int count, bool fading) {
    // A fading block aims its gains too: the level and pan still move while an instrument fades.
    if (fading)
        aimGains();
    else if (holdsStill())
        return processSteady(outputs, dry, outputs, count);
    if (mix != Mix::WetOnly)
        mixDry(dry, outputs, count, fading ? Mix::Crossfade : mix);
    applyGains(outputs, count);
    if (fading)
        applyFade(outputs, count);
}

void OutputStage::processCopyOfDry(const float* const* dry, float* const* outputs, int count) {
    // At full wet and unit gains, the crossfade of a signal over itself gives each finite sample plus 0 (which makes
    // -0 into +0, and flushes what the mode flushes), and an infinity as NaN. Outside the modes where that holds, or
    // when a copy turns out to hold a number that may be infinite, the whole sum is taken, of the copy: the same sum
    // of its own result gives it back.
    const bool plusZero = mix == Mix::Crossfade && isOne(wet.getTarget()) && isOne(leftGain.getTarget()) &&
                          isOne(rightGain.getTarget()) && Fendrel::Dsp::addingZeroCopiesFullWetCrossfades();
    if (!plusZero)
        return processSteady(dry, dry, outputs, count);
    const std::uint32_t bits =
        Fendrel::Dsp::addZeroToPairWithMagnitudeBits(dry[0], dry[1], outputs[0], outputs[1], count);
    if (bits >= Fendrel::Dsp::kInfiniteBits)
        processSteady(outputs, outputs, outputs, count);
}

// The same arithmetic as the passes below, for each sample in the same order, done in one pass over the buffers. The
// processed signal is read from `processed`, which may be `outputs`.
void OutputStage::processSteady(const float* const* processed, const float* const* dry, float* const* outputs,
                                int count) {
    using Fendrel::Dsp::Quad;
    constexpr int kLanes = 4;
    const float amount = wet.getTarget();
    const float leftFactor = leftGain.getTarget();
    const float rightFactor = rightGain.getTarget();
    const float* const processedLeft = processed[0];
    const float* const processedRight = processed[1];
    const float* const dryLeft = dry[0];
    const float* const dryRight = dry[1];
    float* const left = outputs[0];
    float* const right = outputs[1];
    const auto run = [&]<bool mixesDry, bool crossfade, bool byOne>() {
        const auto step = [&](int frame, auto one) {
            using Value = decltype(one);
            Value leftOut = samplesAt<Value>(processedLeft, frame), rightOut = samplesAt<Value>(processedRight, frame);
            if constexpr (byOne) {
                leftOut = (leftOut - samplesAt<Value>(dryLeft, frame)) + samplesAt<Value>(dryLeft, frame);
                rightOut = (rightOut - samplesAt<Value>(dryRight, frame)) + samplesAt<Value>(dryRight, frame);
            } else {
                if constexpr (mixesDry) {
                    leftOut = overInput<crossfade>(leftOut, samplesAt<Value>(dryLeft, frame), Value(amount));
                    rightOut = overInput<crossfade>(rightOut, samplesAt<Value>(dryRight, frame), Value(amount));
                }
                leftOut = leftOut * Value(leftFactor);
                rightOut = rightOut * Value(rightFactor);
            }
            setSamplesAt(left, frame, leftOut);
            setSamplesAt(right, frame, rightOut);
        };
        // Eight frames a turn keep the loop's own count and test from taking a share of each sample.
        int frame = 0;
        for (; frame + 2 * kLanes <= count; frame += 2 * kLanes) {
            step(frame, Quad(0.0f));
            step(frame + kLanes, Quad(0.0f));
        }
        for (; frame + kLanes <= count; frame += kLanes)
            step(frame, Quad(0.0f));
        for (; frame < count; ++frame)
            step(frame, 0.0f);
    };
    // A crossfade that takes all of the processed signal at unit gains still rounds through the input, but each of its
    // products by 1 gives back what it is given, so they are left out where the processor's mode keeps them exact.
    const bool byOne = mix == Mix::Crossfade && amount == 1.0f && leftFactor == 1.0f && rightFactor == 1.0f &&
                       Fendrel::Dsp::multiplyingResultsByOneKeepsThem();
    if (mix == Mix::WetOnly)
        run.template operator()<false, false, false>();
    else if (byOne)
        run.template operator()<true, true, true>();
    else if (mix == Mix::Crossfade)
        run.template operator()<true, true, false>();
    else
        run.template operator()<true, false, false>();
}

void OutputStage::aimGains() {
    // Aimed anew for every block, the gains count as arrived only within the smallest distance, so that the glide
    // never ends in a step that a loud signal would make heard. Gains that stand at targets that have not moved would
    // only be told the same again.
    if (!std::exchange(gainsMoved, false) && leftGain.isSettled() && rightGain.isSettled())
        return;
    aimGain(leftGain, volume * panLeftGain);
    aimGain(rightGain, volume * panRightGain);
}

void OutputStage::aimGain(Dezipper& smoother, float target) {
    // A smoother that stands at its target already would only be told the same again. A zero of the other sign is
    // another target: it gives the sign of the silent samples.
    const float aimed = smoother.getTarget();
    if (!smoother.isSettled() || aimed != target || std::signbit(aimed) != std::signbit(target))
        smoother.setTarget(target);
}

void OutputStage::mixDry(const float* const* dry, float* const* outputs, int count, Mix how) {
    const float* const dryLeft = dry[0];
    const float* const dryRight = dry[1];
    float* const left = outputs[0];
    float* const right = outputs[1];
    const auto run = [&]<bool crossfade>() {
        glide(wet, count, [=](int frame, auto amount) {
            using Value = decltype(amount);
            setSamplesAt(left, frame,
                         overInput<crossfade>(samplesAt<Value>(left, frame), samplesAt<Value>(dryLeft, frame), amount));
            setSamplesAt(
                right, frame,
                overInput<crossfade>(samplesAt<Value>(right, frame), samplesAt<Value>(dryRight, frame), amount));
        });
    };
    if (how == Mix::Crossfade)
        run.template operator()<true>();
    else
        run.template operator()<false>();
}

void OutputStage::applyGains(float* const* outputs, int count) {
    // Each gliding step waits for the one before it, so two glides run side by side, each frame of both in one turn.
    if (!leftGain.isSettled() && !rightGain.isSettled()) {
        Dezipper left = leftGain, right = rightGain;
        float* const leftSamples = outputs[0];
        float* const rightSamples = outputs[1];
        for (int frame = 0; frame < count; ++frame) {
            leftSamples[frame] *= left.next();
            rightSamples[frame] *= right.next();
        }
        leftGain = left;
        rightGain = right;
        return;
    }
    for (const auto& channel : {std::pair{&leftGain, outputs[0]}, std::pair{&rightGain, outputs[1]}}) {
        float* const samples = channel.second;
        glide(*channel.first, count, [samples](int frame, auto factor) {
            setSamplesAt(samples, frame, samplesAt<decltype(factor)>(samples, frame) * factor);
        });
    }
}

void OutputStage::applyFade(float* const* outputs, int count) {
    for (int frame = 0; frame < count; ++frame) {
        const float gain = fade.next();
        outputs[0][frame] *= gain;
        outputs[1][frame] *= gain;
    }
    fadeRunning = fade.isRunning();
}

} // namespace Mvn
