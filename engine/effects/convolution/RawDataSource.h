// Reads a sample file of the content, which holds RIFF/WAVE, and shows it as it is stored. Not for the audio thread.
#pragma once

#include "engine/base/audio-files/WavFile.h"
#include "engine/base/display/SampleProvider.h"

namespace Mvn {

class FileSystem;

/// Of a file with more than two channels it offers the first two.
class RawDataSource {
public:
    /// False, and without frames, when there is no file system, the path leaves its root or the file holds no sample.
    bool open(FileSystem* files, const std::string& path);

    int getNumChannels() const { return clip.numChannels >= 2 ? 2 : 1; }
    std::size_t getNumFrames() const { return clip.numFrames(); }
    float getSampleRate() const { return static_cast<float>(clip.sampleRate); }

    /// 0 past the end.
    float getSample(int channel, std::uint64_t frame) const;
    std::vector<float> readChannel(int channel) const;

private:
    Fendrel::AudioClip clip;
};

class RawSampleProvider final : public Fendrel::SampleProvider {
public:
    bool load(FileSystem* files, const std::string& path) { return source.open(files, path); }

    int getNumChannels() const override { return source.getNumChannels(); }
    std::uint64_t getNumSamples() const override { return source.getNumFrames() * getNumChannels(); }
    float getSample(std::uint64_t index) const override;

private:
    RawDataSource source;
};

} // namespace Mvn
