#include "engine/effects/EngineEffects.h"

#include "engine/effects/utility/GainEffect.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerEngineEffects(PluginFactory& factory) {
    factory.registerType<GainEffect>("@Gain");
}

} // namespace Mvn
