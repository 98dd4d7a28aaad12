// Names for objects that were not given one. Any thread but the audio thread may ask.
#pragma once

#include <string>

namespace Fendrel {

/// The local time as 14 digits, from the year down to the second. No name comes twice in a process: while the clock is
/// not past the last name, each new one is a second later than that.
std::string makeTimestampName();

} // namespace Fendrel
