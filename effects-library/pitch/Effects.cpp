#include "effects-library/Catalogue.h"
#include "effects-library/pitch/shifters/PitchShifter.h"

namespace Nimb::T7M {

void listPitchEffects(EffectList& list) {
    list.add<PitchShifter>("PitchShifter", {.wantsIdle = true});
}

} // namespace Nimb::T7M
