#pragma once

// Hides a preset change that only moves parameters: the output falls silent for a while, and its last samples decay so
// that the cut does not click. Audio thread.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Mvn {

/// The outputs have two channels, either of which may be null.
class PresetChangeMute {
public:
    void begin(std::int64_t silentFrames);

    /// Adds the decay to a block and counts the block off. True when it is to stay silent; the block in which the
    /// silence ends is heard whole.
    bool process(float* const* outputs, int count) {
        // Most blocks come long after the last change.
        if (silentSamplesLeft == 0 && channels[0].declickOffset == 0.0f && channels[1].declickOffset == 0.0f)
            return false;
        return processWhileAudible(outputs, count);
    }

    /// After a block of at least one frame was rendered.
    void rememberLastFrame(const float* const* outputs, int count) {
        for (std::size_t side = 0; side < channels.size(); ++side)
            channels[side].lastSample = outputs[side] ? outputs[side][count - 1] : 0.0f;
    }

private:
    struct Channel {
        float lastSample = 0.0f;
        float declickOffset = 0.0f;
    };

    bool processWhileAudible(float* const* outputs, int count);
    void addDeclickOffsets(float* const* outputs, int count);

    std::array<Channel, 2> channels;
    std::int64_t silentSamplesLeft = 0;
};

} // namespace Mvn
