// Waits for users that hold on to something for part of an audio block at most. Never called on the audio thread.
#pragma once

#include <atomic>

namespace Fendrel {

void spinUntilZero(const std::atomic<int>& users);

} // namespace Fendrel
