#include "engine/modules/instrument/OutputStage.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/FastSine.h"

#include <limits>

namespace Mvn {
namespace {

using Fendrel::Dsp::Dezipper;

constexpr float kSmoothingMs = 20.0f;
constexpr float kFadeSeconds = 1.0f;

/// Calls `step(frame, value)` for each frame. With a settled smoother the loop has no dependency, and vectorises.
template <typename Step>
void glide(Dezipper& smoother, int count, Step step) {
    Dezipper local = smoother; // A copy stays in registers while the buffers are written.
    if (local.isSettled()) {
        for (int frame = 0; frame < count; ++frame)
            step(frame, local.getTarget());
    } else {
        for (int frame = 0; frame < count; ++frame)
            step(frame, local.next());
    }
    smoother = local;
}

} // namespace

void OutputStage::setSampleRate(float sampleRate) {
    for (Dezipper* smoother : {&leftGain, &rightGain, &wet})
        smoother->setTime(kSmoothingMs, sampleRate);
}

void OutputStage::setPan(float pan) {
    const float centreCompensation = 1.0f / fastSinHalfPi(0.5f);
    panLeftGain = centreCompensation * fastSinHalfPi(1.0f - pan);
    panRightGain = centreCompensation * fastSinHalfPi(pan);
}

void OutputStage::snap() {
    aimGains();
    for (Dezipper* smoother : {&leftGain, &rightGain, &wet})
        smoother->snap();
}

void OutputStage::settle() {
    for (Dezipper* smoother : {&leftGain, &rightGain, &wet})
        smoother->settle();
}

void OutputStage::startFade(float sampleRate) {
    fade.start(1.0f, 0.0f, Fendrel::Dsp::truncateTo(sampleRate * kFadeSeconds, 0, std::numeric_limits<int>::max()));
    fadeRunning = fade.isRunning();
}

void OutputStage::process(const float* const* dry, float* const* outputs, int count, bool fading) {
    if (mix != Mix::WetOnly)
        mixDry(dry, outputs, count, fading ? Mix::Crossfade : mix);
    applyGains(outputs, count);
    if (fading)
        applyFade(outputs, count);
}

void OutputStage::aimGains() {
    // A target that is set again shrinks the distance that counts as arrived, and the glide would never end.
    const auto aim = [](Dezipper& gain, float target) {
        if (gain.getTarget() != target)
            gain.setTarget(target);
    };
    aim(leftGain, volume * panLeftGain);
    aim(rightGain, volume * panRightGain);
}

void OutputStage::mixDry(const float* const* dry, float* const* outputs, int count, Mix how) {
    const float dryShare = how == Mix::Crossfade ? 1.0f : 0.0f;
    const float* const dryLeft = dry[0];
    const float* const dryRight = dry[1];
    float* const left = outputs[0];
    float* const right = outputs[1];
    glide(wet, count, [=](int frame, float amount) {
        left[frame] = (left[frame] - dryShare * dryLeft[frame]) * amount + dryLeft[frame];
        right[frame] = (right[frame] - dryShare * dryRight[frame]) * amount + dryRight[frame];
    });
}

void OutputStage::applyGains(float* const* outputs, int count) {
    aimGains();
    glide(leftGain, count, [left = outputs[0]](int frame, float gain) { left[frame] *= gain; });
    glide(rightGain, count, [right = outputs[1]](int frame, float gain) { right[frame] *= gain; });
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
