#include "engine/modules/layers/LayerOutput.h"

#include <span>

namespace Mvn {

void StealTail::take(float lastLeft, float lastRight, float ratePerFrame) {
    left = gain * left + lastLeft;
    right = gain * right + lastRight;
    rate = ratePerFrame;
    gain = 1.0f;
}

void StealTail::addTo(float** outputs, int offset, int count) {
    for (int i = offset; i < offset + count && isSounding(); ++i) {
        const float cubed = gain * gain * gain;
        outputs[0][i] += cubed * left;
        outputs[1][i] += cubed * right;
        gain -= rate;
        if (gain <= 0.0f)
            *this = {};
    }
}

void LevelStage::setTime(float timeMs, float sampleRate) {
    for (auto& side : sides)
        side.setTime(timeMs, sampleRate);
}

void LevelStage::setTargets(float left, float right) {
    // Aimed anew for every segment, a side counts as arrived only within the smallest distance, so that its glide
    // never ends in a step that a loud signal would make heard.
    sides[0].setTarget(left);
    sides[1].setTarget(right);
}

void LevelStage::snap() {
    for (auto& side : sides)
        side.snap();
}

void LevelStage::process(float** buffers, int offset, int count) {
    for (int channel = 0; auto& side : sides) {
        const std::span samples(buffers[channel++] + offset, static_cast<std::size_t>(count));
        if (side.isSettled()) {
            for (const float gain = side.getTarget(); float& sample : samples)
                sample *= gain;
        } else {
            for (float& sample : samples)
                sample *= side.next();
        }
    }
}

void LevelStage::settle() {
    for (auto& side : sides)
        side.settle();
}

} // namespace Mvn
