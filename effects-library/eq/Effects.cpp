#include "effects-library/Catalogue.h"

namespace Nimb::T7M {

void listEqEffects([[maybe_unused]] EffectList& list) {
    // One line for each effect, in alphabetical order.
}

} // namespace Nimb::T7M
