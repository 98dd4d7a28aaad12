#include "effects-library/Catalogue.h"
#include "effects-library/modulation/choruses/Chorus.h"
#include "effects-library/modulation/choruses/DimensionChorus.h"
#include "effects-library/modulation/choruses/DoubleVibrato.h"
#include "effects-library/modulation/choruses/Ensemble.h"
#include "effects-library/modulation/choruses/JunoChorus.h"
#include "effects-library/modulation/choruses/MultiChorus.h"
#include "effects-library/modulation/choruses/VintageChorus.h"
#include "effects-library/modulation/stereo-tools/StereoPanTrim.h"
#include "effects-library/modulation/stereo-tools/StereoWidth.h"
#include "effects-library/modulation/sweeps/Flanger.h"
#include "effects-library/modulation/sweeps/FrequencyShifter.h"
#include "effects-library/modulation/sweeps/Phaser.h"
#include "effects-library/modulation/sweeps/RotarySpeaker.h"
#include "effects-library/modulation/sweeps/VintageFlanger.h"
#include "effects-library/modulation/sweeps/VintagePhaser.h"
#include "effects-library/modulation/sweeps/VintageTremolo.h"

namespace Nimb::T7M {

void listModulationEffects(EffectList& list) {
    list.add<Chorus>("Chorus");
    list.add<DimensionChorus>("DimensionChorus");
    list.add<DoubleVibrato>("DoubleVibrato");
    list.add<Ensemble>("Ensemble");
    list.add<JunoChorus>("JunoChorus");
    list.add<MultiChorus>("MultiChorus");
    list.add<VintageChorus>("VintageChorus");
    list.add<StereoPanTrim>("StereoPanTrim");
    list.add<StereoWidth>("StereoWidth");
    list.add<Flanger>("Flanger");
    list.add<FrequencyShifter>("FrequencyShifter");
    list.add<Phaser>("Phaser");
    list.add<RotarySpeaker>("RotarySpeaker");
    list.add<VintageFlanger, true>("VintageFlanger");
    list.add<VintagePhaser>("VintagePhaser");
    list.add<VintageTremolo>("VintageTremolo");
}

} // namespace Nimb::T7M
