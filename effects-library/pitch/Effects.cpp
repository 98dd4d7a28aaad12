/*
 * Adds nine pitch effects to the caller's list, each class paired with a string that matches its
 * name, so a new effect needs its include here and one more line in the function.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/pitch/repeats/GrainCloud.h"
#include "effects-library/pitch/repeats/HalfSpeed.h"
#include "effects-library/pitch/repeats/Stutter.h"
#include "effects-library/pitch/shifters/PitchShifter.h"
#include "effects-library/pitch/shifters/VocalDoubler.h"
#include "effects-library/pitch/spectral/PitchShift.h"
#include "effects-library/pitch/spectral/Spectral.h"
#include "effects-library/pitch/tuning/AutoTune.h"
#include "effects-library/pitch/tuning/VocalHarmonizer.h"

namespace Nimb::T7M {

void listPitchEffects(EffectList& list) {
    list.add<GrainCloud>("GrainCloud");
    list.add<HalfSpeed>("HalfSpeed");
    list.add<PitchShifter>("PitchShifter", {.wantsIdle = true});
    list.add<Stutter>("Stutter");
    list.add<VocalDoubler>("VocalDoubler");
    // A different class from PitchShifter above; neither entry stands in for the other.
    list.add<PitchShift>("PitchShift");
    list.add<Spectral>("Spectral");
    list.add<AutoTune>("AutoTune");
    list.add<VocalHarmonizer>("VocalHarmonizer");
}

} // namespace Nimb::T7M
