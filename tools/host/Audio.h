// Audio in memory, one vector for each channel, all of one length.
#pragma once

#include <vector>

namespace Host {

using Audio = std::vector<std::vector<float>>;

inline std::size_t frameCount(const Audio& audio) {
    return audio.empty() ? 0 : audio.front().size();
}

} // namespace Host
