#include "plugins/product/ModuleTypes.h"

#include "engine/effects/EngineEffects.h"
#include "engine/effects/containers/ParallelEffectChain.h"
#include "engine/filters/Filters.h"
#include "engine/midi-players/MidiPlayers.h"
#include "engine/midi-players/pad/MidiPadPlayer.h"
#include "engine/midi-players/step-animator/MidiStepAnimator.h"
#include "engine/modulators/Modulators.h"
#include "engine/modulators/free-draw/MvnFreedrawCurve.h"
#include "engine/modulators/macros/MvnMacroControl.h"
#include "engine/modules/adapter/MvnT7Effect.h"

namespace Mvn {

void registerModuleTypes(PluginFactory& factory) {
    registerEngineEffects(factory);
    registerFilters(factory);
    registerLibraryEffects(factory);
    registerMidiPlayers(factory);
    registerModulators(factory);
}

void registerScriptBaseClasses(mvnbind::Context& context) {
    MvnFreedrawCurve::bindScriptApi(context);
    MvnMacroControl::bindScriptApi(context);
    ParallelEffectChain::bindScriptApi(context);
    MidiPadPlayer::bindScriptApi(context);
    StepAnimator::MidiStepAnimator::bindScriptApi(context);
}

} // namespace Mvn
