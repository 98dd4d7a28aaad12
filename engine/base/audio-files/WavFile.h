// RIFF/WAVE files, from and to bytes in memory. It allocates, so it is not for the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Fendrel {

struct AudioClip {
    int sampleRate = 0;
    int numChannels = 0;
    /// Interleaved, full scale at 1.
    std::vector<float> samples{};

    std::size_t numFrames() const {
        return numChannels > 0 ? samples.size() / static_cast<std::size_t>(numChannels) : 0;
    }
};

/// Reads PCM of 8, 16, 24 or 32 bits and 32-bit float, plain or extensible. A file that claims more than it holds gives
/// the frames that are there; a sample that is not finite becomes 0. Nothing for any other file.
std::optional<AudioClip> decodeWav(std::string_view bytes);

/// Writes 32-bit float. Nothing when the clip is too large for the format.
std::optional<std::string> encodeWav(const AudioClip& clip);

} // namespace Fendrel
