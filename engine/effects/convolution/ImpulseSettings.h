// One impulse as the convolvers take it: trimmed, stretched to the engine's rate and shaped. Making one is slow and
// not for the audio thread.
#pragma once

#include "engine/effects/convolution/ConvolverEffectSettings.h"

#include <span>
#include <string>

namespace Mvn {

class FileSystem;

/// The positions, from 0 to 1, of the parameters that shape an impulse.
struct ImpulseShape {
    float stretch = 0.5f;
    ImpulseStageValues stageTimes{};
    float sustainLevel = 1.0f;
    float attackCurve = 0.0f;
    float fallCurve = 0.0f;
};

class ImpulseSettings {
public:
    /// A file that cannot be read gives no frames. Fitting the envelope rewrites the longest times in `settings`.
    ImpulseSettings(FileSystem* files, std::string filePath, const ImpulseShape& shape,
                    ConvolverEffectSettings& settings, float sampleRate);

    const std::string& getPath() const { return path; }
    int getNumChannels() const { return static_cast<int>(channels.size()); }
    std::size_t getNumFrames() const { return channels.front().samples.size(); }

    // For channel 0 or 1. A mono impulse answers the same for both.
    std::span<const float> getSamples(int channel) const { return getChannel(channel).samples; }
    float getNormalizationGain(int channel) const { return getChannel(channel).gain; }

private:
    struct Channel {
        std::vector<float> samples;
        float gain = 1.0f;
    };

    const Channel& getChannel(int channel) const { return channel == 0 ? channels.front() : channels.back(); }
    std::size_t audibleLength(float trimDb) const;
    void normalize(bool byEnergy);

    std::string path;
    std::vector<Channel> channels{1};
};

} // namespace Mvn
