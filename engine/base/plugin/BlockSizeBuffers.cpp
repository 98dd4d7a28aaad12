/*
 * Keeps all channels in one vector, with a pointer and a count of silent leading frames for each.
 * `setBlockSize` sets all three together; clearing, gain and mixing then consult the counts to
 * skip silent channels.
 */
#include "engine/base/plugin/BlockSizeBuffers.h"

#include <algorithm>

namespace Fendrel {
namespace {

/// Channels start a whole number of cache lines apart.
constexpr std::size_t kStrideMultiple = 16;

} // namespace

// `lengths` takes its size from `channels`, which must therefore be declared first. A block size
// of 0 or less allocates nothing and leaves the channel pointers null.
IBlockSizeBuffers::IBlockSizeBuffers(int numChannels, int blockSize)
    : channels(static_cast<std::size_t>(std::max(numChannels, 0))), lengths(channels.size()) {
    setBlockSize(blockSize);
}

void IBlockSizeBuffers::setBlockSize(int frames) {
    frames = std::max(frames, 0);
    if (frames == blockFrames)
        return;

    // Rounds up to a multiple of 16: 100 frames take 112 floats, 128 take 128.
    const auto stride = (static_cast<std::size_t>(frames) + kStrideMultiple - 1) / kStrideMultiple * kStrideMultiple;
    // This may move the storage, so the pointers are derived anew below.
    storage.assign(stride * channels.size(), 0.0f);
    blockFrames = frames;
    for (std::size_t channel = 0; channel < channels.size(); ++channel)
        channels[channel] = storage.data() + channel * stride;
    std::ranges::fill(lengths, frames);
}

void IBlockSizeBuffers::markAllWritten() {
    std::ranges::fill(lengths, 0);
}

void IBlockSizeBuffers::clearChannel(int channel, int frames) {
    // A reference, so the assignment at the end updates the stored count.
    int& silentFrames = lengths[static_cast<std::size_t>(channel)];
    if (silentFrames >= frames)
        return;
    std::fill_n(getChannel(channel), frames, 0.0f);
    silentFrames = frames;
}

void IBlockSizeBuffers::clearAll(int frames) {
    for (int channel = 0; channel < getNumChannels(); ++channel)
        clearChannel(channel, frames);
}

void IBlockSizeBuffers::applyGain(int channelCount, int frames, float gain) {
    if (gain == 1.0f)
        return;
    for (int channel = 0; channel < std::min(channelCount, getNumChannels()); ++channel) {
        // Zeros stay zeros under a finite gain, so the count need not change.
        if (getSilentFrames(channel) >= frames)
            continue;
        float* samples = getChannel(channel);
        for (int i = 0; i < frames; ++i)
            samples[i] *= gain;
    }
}

void IBlockSizeBuffers::mixInto(int channelCount, int offset, int frames, float** outputs) const {
    for (int channel = 0; channel < std::min(channelCount, getNumChannels()); ++channel) {
        if (getSilentFrames(channel) >= frames)
            continue;
        const float* source = getChannel(channel);
        // The offset applies to the destination alone; the source is read from its start.
        float* destination = outputs[channel] + offset;
        for (int i = 0; i < frames; ++i)
            destination[i] += source[i];
    }
}

} // namespace Fendrel
