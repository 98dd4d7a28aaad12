#include "effects-library/Catalogue.h"
#include "effects-library/dynamics/Compressor.h"

namespace Nimb::T7M {

void listDynamicsEffects(EffectList& list) {
    list.add<Compressor>("Compressor");
}

} // namespace Nimb::T7M
