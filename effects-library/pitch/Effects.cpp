#include "effects-library/Catalogue.h"
#include "effects-library/pitch/repeats/GrainCloud.h"
#include "effects-library/pitch/repeats/HalfSpeed.h"
#include "effects-library/pitch/repeats/Stutter.h"
#include "effects-library/pitch/shifters/PitchShifter.h"
#include "effects-library/pitch/shifters/VocalDoubler.h"

namespace Nimb::T7M {

void listPitchEffects(EffectList& list) {
    list.add<GrainCloud>("GrainCloud");
    list.add<HalfSpeed>("HalfSpeed");
    list.add<PitchShifter>("PitchShifter", {.wantsIdle = true});
    list.add<Stutter>("Stutter");
    list.add<VocalDoubler>("VocalDoubler");
}

} // namespace Nimb::T7M
