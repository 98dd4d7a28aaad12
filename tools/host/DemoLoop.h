// Something musical to send through an effect when no file is given.
#pragma once

#include "tools/host/Audio.h"

namespace Host {

/// A stereo bar of kick, hi-hat and a plucked arpeggio, repeated to fill `frames`.
Audio makeDemoLoop(std::size_t frames, double sampleRate, double tempo);

} // namespace Host
