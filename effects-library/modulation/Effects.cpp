#include "effects-library/Catalogue.h"
#include "effects-library/modulation/choruses/Chorus.h"
#include "effects-library/modulation/choruses/DimensionChorus.h"
#include "effects-library/modulation/choruses/DoubleVibrato.h"
#include "effects-library/modulation/choruses/Ensemble.h"
#include "effects-library/modulation/choruses/JunoChorus.h"
#include "effects-library/modulation/choruses/MultiChorus.h"
#include "effects-library/modulation/choruses/VintageChorus.h"

namespace Nimb::T7M {

void listModulationEffects(EffectList& list) {
    list.add<Chorus>("Chorus");
    list.add<DimensionChorus>("DimensionChorus");
    list.add<DoubleVibrato>("DoubleVibrato");
    list.add<Ensemble>("Ensemble");
    list.add<JunoChorus>("JunoChorus");
    list.add<MultiChorus>("MultiChorus");
    list.add<VintageChorus>("VintageChorus");
}

} // namespace Nimb::T7M
