/*
 * Holds the one process-wide state, constant-initialised, so static constructors can draw.
 */
#include "dsp/maths/Random.h"

namespace Mvn {

constinit std::atomic<std::uint32_t> SharedRandom::state{Fendrel::Dsp::Random::kDefaultSeed};

} // namespace Mvn
