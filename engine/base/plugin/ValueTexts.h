// Parameter value texts that many modules share. They allocate, so they are not for the audio thread.
#pragma once

#include <string>

namespace Fendrel {

/// "440 Hz" or "1.25 kHz".
std::string formatFrequency(float hz);

/// For 0..1: "L", "C", "R", or the shares of the two sides, as in "75:25".
std::string formatPanValue(float pan);

/// "2.5 ms", "250 ms" or "2.50 s".
std::string formatDuration(float seconds);

} // namespace Fendrel
