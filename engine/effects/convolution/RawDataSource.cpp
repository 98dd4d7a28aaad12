/*
 * Decodes a sample file into one interleaved clip and reads samples from it, by channel and frame
 * or by a single running index.
 */
#include "engine/effects/convolution/RawDataSource.h"

#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/Names.h"

namespace Mvn {

bool RawDataSource::open(FileSystem* files, const std::string& path) {
    // Cleared first, so a failed open does not leave the previous file's samples behind.
    clip = {};
    if (!files || !staysBelowRoot(path))
        return false;
    auto decoded = Fendrel::decodeWav(files->readFile(path, false));
    if (decoded)
        clip = std::move(*decoded);
    return decoded.has_value();
}

float RawDataSource::getSample(int channel, std::uint64_t frame) const {
    // The stride is the file's own channel count, not the two on offer: with six channels, frame
    // 10 of channel 1 is at 61.
    return frame < getNumFrames() ? clip.samples[frame * clip.numChannels + channel] : 0.0f;
}

std::vector<float> RawDataSource::readChannel(int channel) const {
    std::vector<float> samples(getNumFrames());
    for (std::size_t frame = 0; frame < samples.size(); ++frame)
        samples[frame] = getSample(channel, frame);
    return samples;
}

float RawSampleProvider::getSample(std::uint64_t index) const {
    // With two channels, index 7 is channel 1 of frame 3.
    return source.getSample(static_cast<int>(index % getNumChannels()), index / getNumChannels());
}

} // namespace Mvn
