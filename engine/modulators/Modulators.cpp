#include "engine/modulators/Modulators.h"

#include "engine/modulators/envelopes/MvnADSR.h"
#include "engine/modulators/envelopes/MvnExtendedEnvelope.h"
#include "engine/modulators/free-draw/MvnFreedrawCurve.h"
#include "engine/modulators/lfos/ChaoticLfos.h"
#include "engine/modulators/lfos/MvnLFO.h"
#include "engine/modulators/lfos/MvnLFOExt.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerModulators(PluginFactory& factory) {
    factory.registerType<MvnADSR>("@ADSR");
    factory.registerType<MvnExtendedEnvelope>("@ADSRxt");
    factory.registerType<MvnFreedrawCurve>("lFreeDrawStepper");
    factory.registerType<MvnLFO>("lLFO");
    factory.registerType<MvnLFOExt>("lLFX");
    factory.registerType<MvnLorenzLFO>("LorenzLfo");
    factory.registerType<MvnRosslerLFO>("RosslerLfo");
}

} // namespace Mvn
