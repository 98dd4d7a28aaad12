// Scratch audio buffers, one per channel. They are sized while audio stands still and used on the audio thread.
#pragma once

#include <cstddef>
#include <vector>

namespace Fendrel {

/// Each channel remembers how many of its leading frames are known to be silent, so that work on silence is skipped.
/// Whoever writes into a channel calls `markWritten`. Frame counts are at most the block size.
class IBlockSizeBuffers {
public:
    IBlockSizeBuffers(int numChannels, int blockSize);
    IBlockSizeBuffers(const IBlockSizeBuffers&) = delete;
    IBlockSizeBuffers& operator=(const IBlockSizeBuffers&) = delete;

    /// Resizes and silences every channel, unless the size is the current one.
    void setBlockSize(int frames);
    int getBlockSize() const { return blockFrames; }
    int getNumChannels() const { return static_cast<int>(channels.size()); }

    /// The pointers hold until the size changes.
    float** getChannels() { return channels.data(); }
    float* getChannel(int channel) { return channels[static_cast<std::size_t>(channel)]; }
    const float* getChannel(int channel) const { return channels[static_cast<std::size_t>(channel)]; }

    int getSilentFrames(int channel) const { return lengths[static_cast<std::size_t>(channel)]; }
    void markWritten(int channel) { lengths[static_cast<std::size_t>(channel)] = 0; }
    void markAllWritten();
    /// Silences the first `frames` of a channel.
    void clearChannel(int channel, int frames);
    void clearAll(int frames);

    /// Scales the first `frames` of the first `channelCount` channels.
    void applyGain(int channelCount, int frames, float gain);
    /// Adds the first `frames` of the first `channelCount` channels to `outputs`, from `offset` on.
    void mixInto(int channelCount, int offset, int frames, float** outputs) const;

private:
    std::vector<float> storage;
    std::vector<float*> channels;
    std::vector<int> lengths;
    int blockFrames = 0;
};

} // namespace Fendrel
