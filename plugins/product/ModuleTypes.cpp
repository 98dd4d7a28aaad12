#include "plugins/product/ModuleTypes.h"

#include "engine/effects/EngineEffects.h"
#include "engine/effects/containers/ParallelEffectChain.h"
#include "engine/modulators/Modulators.h"
#include "engine/modules/adapter/MvnT7Effect.h"

namespace Mvn {

void registerModuleTypes(PluginFactory& factory) {
    registerEngineEffects(factory);
    registerLibraryEffects(factory);
    registerModulators(factory);
}

void registerScriptBaseClasses(mvnbind::Context& context) {
    ParallelEffectChain::bindScriptApi(context);
}

} // namespace Mvn
