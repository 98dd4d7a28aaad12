/*
 * Registers the equaliser effects of this folder in the list that the caller passes in, each under
 * a fixed name. The function keeps no state of its own; a new effect needs its header here and one
 * more add line.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/eq/Enhancer.h"
#include "effects-library/eq/GraphicEQ.h"
#include "effects-library/eq/HarmonicEQ.h"
#include "effects-library/eq/Hype.h"
#include "effects-library/eq/KillEQ.h"
#include "effects-library/eq/ParametricEQ.h"
#include "effects-library/eq/ThreeBandEQ.h"
#include "effects-library/eq/VintageFilter.h"

namespace Nimb::T7M {

void listEqEffects(EffectList& list) {
    list.add<Enhancer>("Enhancer");
    list.add<GraphicEQ>("GraphicEQ");
    list.add<HarmonicEQ>("HarmonicEQ");
    list.add<Hype>("Hype");
    list.add<KillEQ>("KillEQ");
    list.add<ParametricEQ>("ParametricEQ");
    list.add<ThreeBandEQ>("ThreeBandEQ");
    list.add<VintageFilter>("VintageFilter");
}

} // namespace Nimb::T7M
