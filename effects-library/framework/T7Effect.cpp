#include "effects-library/framework/T7Effect.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr float kRampRateHz = 32.0f;
constexpr double kTailSeconds = 0.2;
constexpr float kSilenceLevel = 1e-6f;
constexpr float kGlideEndDistance = 1e-6f;

} // namespace

void StereoBlock::passThrough() const {
    if (outLeft != inLeft)
        std::copy_n(inLeft, frames, outLeft);
    if (outRight != inRight)
        std::copy_n(inRight, frames, outRight);
}

T7Effect::T7Effect(kvDSP_Parent* parent, const T7HostInfo* host) : kvDSP(parent, host) {
    takeOverHostTiming();
}

bool T7Effect::init(const T7HostInfo* newHost) {
    kvDSP::init(newHost);
    // Without a new record the effect starts over at the rate it had.
    if (newHost != nullptr)
        takeOverHostTiming();
    tailCounter = 0;
    prepare();
    return true;
}

void T7Effect::takeOverHostTiming() {
    sampleRate = host->sampleRate;
    inverseSampleRate = 1.0f / sampleRate;
    rampFactor = kRampRateHz * inverseSampleRate;
    const auto longestBlock = static_cast<float>(host->maxBlockSize);
    if (rampFactor * longestBlock > 1.0f)
        rampFactor = 1.0f / longestBlock;
    tailLength = static_cast<int>(sampleRate * kTailSeconds);
}

void T7Effect::process(const float* const* inputs, float* const* outputs, int frames, int* flags, int offset) {
    if (frames > 0)
        processBlock(
            {inputs[0] + offset, inputs[1] + offset, outputs[0] + offset, outputs[1] + offset, frames, *flags});
}

bool T7Effect::isSilent(const float* const* channels, int frames, int offset, int channelCount) {
    return std::all_of(channels, channels + std::max(channelCount, 0), [=](const float* channel) {
        return std::none_of(channel + offset, channel + offset + frames,
                            [](float sample) { return std::abs(sample) > kSilenceLevel; });
    });
}

bool T7Effect::tailHasEnded(const StereoBlock& block, bool stillRamping) {
    if (!block.isInputSilent()) {
        tailCounter = tailLength;
    } else if (tailCounter > 0) {
        tailCounter -= block.frames;
    } else if (!stillRamping) {
        block.flags |= kvProcessTailDone;
        return true;
    }
    block.flags &= ~kvProcessTailDone;
    return false;
}

void T7Effect::watchOutput(const StereoBlock& block) {
    const float* const outputs[] = {block.outLeft, block.outRight};
    if (block.isInputSilent() && !isSilent(outputs, block.frames, 0, 2))
        tailCounter = tailLength;
}

float T7Effect::rampStepTracked(float& current, float target, bool& moving) const {
    const float step = rampStep(current, target);
    moving |= step != 0.0f;
    return step;
}

bool T7Effect::glideChanged(float& current, float target) {
    if (current == target)
        return false;
    if (std::abs(target - current) < kGlideEndDistance)
        current = target;
    return true;
}

kvData T7Effect::answer(float value) {
    lastAnswer = value;
    return kvData::of(lastAnswer);
}

} // namespace Nimb::T7M
