/*
 * Takes a slice of the host's block to the engine's inputs, gives the engine silent outputs, and
 * afterwards brings the result to the host's rate and level. Without oversampling the engine works
 * in the host's buffers where it can; otherwise it gets buffers that hold the largest slice times
 * the factor. The last input samples and the decimators' state carry over, so slices must come in
 * playing order.
 */
#include "engine/host/shell/AudioPath.h"

#include "dsp/maths/FiniteBlock.h"

#include <algorithm>
#include <cmath>

namespace Fendrel {
namespace {

/// Headroom for the overshoot of the decimators.
constexpr float kOversampledGain = 0.8f;

float* channelAt(float** channels, int channel, int frame) {
    return channels != nullptr && channels[channel] != nullptr ? channels[channel] + frame : nullptr;
}

} // namespace

// The buffers start without any frames, so a block size must be set before the first slice.
AudioPath::AudioPath(int numInputs, int numOutputs)
    : inputBuffers(numInputs, 0), outputBuffers(numOutputs, 0), engineInputs(std::max(numInputs, kStereo)),
      engineOutputs(std::max(numOutputs, kStereo)), previousInputs(numInputs), decimators(numOutputs) {}

void AudioPath::setBlockSize(int hostFrames) {
    // A host that announces 0 frames gets slices of 1, and one that announces 100000 gets 32768.
    maxSliceFrames = std::clamp(hostFrames, 1, kMaxSliceFrames);
    resizeBuffers();
}

void AudioPath::setNumStages(int count) {
    numStages = count;
    // What the old rate left behind would be heard as a click or a false start at the new one, so
    // both directions begin from silence.
    std::ranges::fill(previousInputs, 0.0f);
    for (auto& stages : decimators)
        stages = {};
    resizeBuffers();
}

void AudioPath::resizeBuffers() {
    // With slices of 512 frames and 3 stages, each channel needs 512 * 8 = 4096 samples.
    inputBuffers.setBlockSize(maxSliceFrames * getFactor());
    outputBuffers.setBlockSize(maxSliceFrames * getFactor());
}

void AudioPath::setGains(float input, float output) {
    inputGain = input;
    outputGain = output;
}

float** AudioPath::takeEachInput(const Slice& slice) {
    const int numInputs = inputBuffers.getNumChannels();
    const int stages = numStages;
    const int engineFrames = slice.frames << stages;
    const float gain = inputGain;
    // Each channel's samples are looked at where the engine reads them, a scaled one in the pass that scales it: most
    // blocks hold nothing to mend.
    std::uint32_t bits = 0;
    for (int channel = 0; channel < numInputs; ++channel) {
        float* const input = channelAt(slice.inputs, channel, slice.start);
        float* const buffer = inputBuffers.getChannel(channel);
        inputBuffers.markWritten(channel);
        engineInputs[channel] = buffer;
        if (input == nullptr) {
            inputBuffers.clearChannel(channel, engineFrames);
            // Should the channel come back, its interpolation starts from silence and not from a
            // stale sample.
            previousInputs[channel] = 0.0f;
        } else if (stages > 0) {
            // The gain follows the interpolation, so the sample kept for the next slice is
            // unscaled and a change of gain cannot distort it.
            upsample(channel, input, slice.frames);
            if (gain != 1.0f)
                std::for_each_n(buffer, engineFrames, [gain](float& sample) { sample *= gain; });
            bits |= Dsp::magnitudeBits(buffer, engineFrames);
        } else if (gain != 1.0f) {
            bits |= Dsp::scaleWithMagnitudeBits(input, buffer, slice.frames, gain);
        } else if (isAlsoOutput(input, slice)) {
            // Outputs are cleared before the engine runs, which would wipe an input in the same
            // buffer. Hence the copy.
            std::copy_n(input, slice.frames, buffer);
            bits |= Dsp::magnitudeBits(buffer, slice.frames);
        } else {
            engineInputs[channel] = input;
            bits |= Dsp::magnitudeBits(input, slice.frames);
        }
    }
    // Combined bits are never smaller than any channel's own, so nothing too loud slips through.
    // They can be larger than each, as 4 | 3 is 7, so every channel is looked at again by itself.
    if (bits > Dsp::kUsableBits) {
        for (int channel = 0; channel < numInputs; ++channel)
            keepUsable(channel, engineFrames);
    }
    return numInputs > 0 ? engineInputs.data() : nullptr;
}

// Most hosts hand over two channels, which the engine reads where they are unless they are outputs too. A single pass
// over both then finds that they hold nothing to mend.
bool AudioPath::takeHostPair(const Slice& slice) {
    float* const left = channelAt(slice.inputs, 0, slice.start);
    float* const right = channelAt(slice.inputs, 1, slice.start);
    // Nothing has been changed yet, so the caller can fall back to the general way, which puts
    // silence in place of a missing channel.
    if (left == nullptr || right == nullptr)
        return false;
    // One look at each output tells for both whether it is an output too.
    bool copyLeft = false;
    bool copyRight = false;
    const int numOutputs = slice.outputs != nullptr ? outputBuffers.getNumChannels() : 0;
    for (int channel = 0; channel < numOutputs; ++channel) {
        const float* const output = channelAt(slice.outputs, channel, slice.start);
        // Only equal start addresses count as shared. A crossed pair, with the left input as the
        // right output, is found as well.
        copyLeft |= output == left;
        copyRight |= output == right;
    }
    engineInputs[0] = copyLeft ? inputBuffers.getChannel(0) : left;
    engineInputs[1] = copyRight ? inputBuffers.getChannel(1) : right;
    for (int channel = 0; channel < kStereo; ++channel)
        inputBuffers.markWritten(channel);
    if (copyLeft)
        std::copy_n(left, slice.frames, engineInputs[0]);
    if (copyRight)
        std::copy_n(right, slice.frames, engineInputs[1]);
    // This looks at the copies where there are any, and only a channel that fails its own check is
    // then replaced.
    if (!Dsp::allUsable(engineInputs[0], engineInputs[1], slice.frames)) {
        for (int channel = 0; channel < kStereo; ++channel)
            keepUsable(channel, slice.frames);
    }
    return true;
}

// A sample that is not finite, or so loud that the engine's arithmetic would make it so, would stay in the engine's
// filters and loops for good. The host's own buffer is left alone.
void AudioPath::keepUsable(int channel, int engineFrames) {
    if (Dsp::allUsable(engineInputs[channel], engineFrames))
        return;
    // For a channel that was copied or upsampled, source and target are the same buffer.
    Dsp::copyUsable(engineInputs[channel], inputBuffers.getChannel(channel), engineFrames);
    engineInputs[channel] = inputBuffers.getChannel(channel);
    // Every comparison with a NaN is false, so the negated form catches it too. Left in place, it
    // would spoil the start of the next slice's interpolation.
    if (!(std::abs(previousInputs[channel]) <= Dsp::kLoudestUsableSample))
        previousInputs[channel] = 0.0f;
}

// The input is not null here, so an absent output, which yields null, cannot match it.
bool AudioPath::isAlsoOutput(const float* input, const Slice& slice) const {
    for (int channel = 0; channel < outputBuffers.getNumChannels(); ++channel) {
        if (channelAt(slice.outputs, channel, slice.start) == input)
            return true;
    }
    return false;
}

void AudioPath::upsample(int channel, const float* input, int frames) {
    const int factor = getFactor();
    const float step = 1.0f / static_cast<float>(factor);
    float* output = inputBuffers.getChannel(channel);
    float previous = previousInputs[channel];
    for (int frame = 0; frame < frames; ++frame) {
        // With a factor of 4, going from 0 to 1 gives 0.25, 0.5, 0.75 and 1: the last of each
        // group is the host's own sample.
        for (int k = 1; k <= factor; ++k)
            *output++ = previous + (input[frame] - previous) * (static_cast<float>(k) * step);
        previous = input[frame];
    }
    previousInputs[channel] = previous;
}

float** AudioPath::clearEachOutput(const Slice& slice) {
    const bool oversampled = numStages > 0;
    const int engineFrames = slice.frames * getFactor();
    for (int channel = 0; channel < outputBuffers.getNumChannels(); ++channel) {
        float* const output = channelAt(slice.outputs, channel, slice.start);
        // An output that the host leaves out still gets a buffer, so the engine can write to each
        // channel without a check.
        engineOutputs[channel] = !oversampled && output != nullptr ? output : outputBuffers.getChannel(channel);
        std::fill_n(engineOutputs[channel], engineFrames, 0.0f);
    }
    return engineOutputs.data();
}

// An output gain of 1 becomes 0.8 when oversampled, so the scaling below then runs too.
void AudioPath::decimateAndScale(const Slice& slice, int stages, float gain) {
    if (stages > 0)
        gain *= kOversampledGain;
    for (int channel = 0; channel < outputBuffers.getNumChannels(); ++channel) {
        float* const output = channelAt(slice.outputs, channel, slice.start);
        if (output == nullptr)
            continue;
        if (stages > 0)
            decimate(channel, output, slice.frames);
        if (gain != 1.0f)
            std::for_each_n(output, slice.frames, [gain](float& sample) { sample *= gain; });
    }
}

void AudioPath::decimate(int channel, float* output, int frames) {
    float* const samples = outputBuffers.getChannel(channel);
    // The highest rate comes first. For 512 frames and 2 stages, stage 1 turns 2048 samples into
    // 1024 and stage 0 turns those into 512 in the host's buffer.
    for (int stage = numStages - 1; stage >= 0; --stage) {
        // A local copy cannot alias the samples, so it can stay in registers.
        Decimator decimator = decimators[channel][stage];
        float* const halved = stage > 0 ? samples : output;
        // Halving in place works because sample i is written after 2i and 2i + 1 are read, and so
        // never overtakes what is still to be read.
        for (int i = 0; i < frames << stage; ++i)
            halved[i] = decimator.process(samples[2 * i], samples[2 * i + 1]);
        decimators[channel][stage] = decimator;
    }
}

} // namespace Fendrel
