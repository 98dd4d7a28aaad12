#include "plugins/product/ModuleTypes.h"

#include "engine/effects/EngineEffects.h"
#include "engine/modules/adapter/MvnT7Effect.h"

namespace Mvn {

void registerModuleTypes(PluginFactory& factory) {
    registerEngineEffects(factory);
    registerLibraryEffects(factory);
}

void registerScriptBaseClasses([[maybe_unused]] mvnbind::Context& context) {}

} // namespace Mvn
