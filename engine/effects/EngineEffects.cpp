#include "engine/effects/EngineEffects.h"

#include "engine/effects/containers/EffectsBus.h"
#include "engine/effects/utility/GainEffect.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerEngineEffects(PluginFactory& factory) {
    factory.registerType<ParallelEffectChain>("@ParallelChain");
    factory.registerType<EffectsBus>("@FxBus");
    factory.registerType<GainEffect>("@Gain");
}

} // namespace Mvn
