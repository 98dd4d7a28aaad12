#include "plugins/product/ModuleTypes.h"

#include "engine/effects/EngineEffects.h"

namespace Mvn {

void registerModuleTypes(PluginFactory& factory) {
    registerEngineEffects(factory);
}

} // namespace Mvn
