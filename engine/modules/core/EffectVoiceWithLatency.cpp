/*
 * Cuts calls of any size into blocks of one length. While a block of input is collected, the wet
 * signal of the previous one is played from the same position; at its end `finishBlock` has the
 * next wet block made.
 */
#include "engine/modules/core/EffectVoiceWithLatency.h"

#include "dsp/maths/Shapers.h"
#include "engine/modules/core/MvnEffect.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Mvn {

EffectVoiceWithLatency::EffectVoiceWithLatency(MvnPlugin& owningModule) : MvnVoice(owningModule) {
    setLatency(1);
}

void EffectVoiceWithLatency::setLatency(int frames) {
    if (frames == getLatency())
        return;
    // 1000 frames give 512, and 0 or less gives 1, so a block is never empty.
    const unsigned length = std::bit_floor(static_cast<unsigned>(std::max(frames, 1)));
    for (int channel = 0; channel < MvnEffect::kNumChannels; ++channel) {
        collected[channel].resize(length);
        processed[channel].resize(length);
    }
    clearDelay();
}

void EffectVoiceWithLatency::clearDelay() {
    for (int channel = 0; channel < MvnEffect::kNumChannels; ++channel) {
        std::ranges::fill(collected[channel], 0.0f);
        std::ranges::fill(processed[channel], 0.0f);
    }
    position = 0;
}

bool EffectVoiceWithLatency::process(float** inputs, float** outputs, int offset, int count) {
    bool sounding = true;
    while (count > 0) {
        // With a length of 64 and 48 collected, a call for 32 frames runs as 16, which complete
        // the block, and 16 more.
        const int frames = std::min(getLatency() - position, count);
        renderDelayedOutput(inputs, outputs, offset, frames);
        position += frames;
        sounding = position < getLatency() || finishBlock();
        offset += frames;
        count -= frames;
    }
    return sounding;
}

void EffectVoiceWithLatency::renderDelayedOutput(float** inputs, float** outputs, int offset, int count) {
    const float mix = getVoiceParameter(MvnEffect::kDryWet);
    for (int channel = 0; channel < MvnEffect::kNumChannels; ++channel) {
        const float* in = inputs[channel] + offset;
        const float* wet = processed[channel].data() + position;
        float* stored = collected[channel].data() + position;
        float* out = outputs[channel] + offset;
        for (int i = 0; i < count; ++i) {
            // Takes out the input of one block ago as the new one goes in. The input is read
            // before the output is written, so both may be the same buffer.
            const float delayed = std::exchange(stored[i], in[i]);
            out[i] = Fendrel::Dsp::blend(alsoDelayDrySignal ? delayed : in[i], wet[i], mix);
        }
    }
}

bool EffectVoiceWithLatency::finishBlock() {
    float* inputs[] = {collected[0].data(), collected[1].data()};
    float* outputs[] = {processed[0].data(), processed[1].data()};
    // By now the old wet block has been played to its end and may be overwritten.
    position = 0;
    return processFixedBlock(inputs, outputs, getLatency());
}

} // namespace Mvn
