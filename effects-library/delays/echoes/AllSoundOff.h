// The one MIDI message that the echoes listen to.
#pragma once

#include <cstdint>

namespace Nimb::T7M {

/// Control change 120, on the first channel only.
inline bool isAllSoundOff(const std::uint8_t* message) {
    return message[0] == 0xB0 && message[1] == 120;
}

} // namespace Nimb::T7M
