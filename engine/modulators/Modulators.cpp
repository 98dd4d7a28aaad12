#include "engine/modulators/Modulators.h"

#include "engine/modulators/envelopes/MvnADSR.h"
#include "engine/modulators/envelopes/MvnExtendedEnvelope.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerModulators(PluginFactory& factory) {
    factory.registerType<MvnADSR>("@ADSR");
    factory.registerType<MvnExtendedEnvelope>("@ADSRxt");
}

} // namespace Mvn
