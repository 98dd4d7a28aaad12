// How the benchmarks and the fingerprint play each module type: what it hears, and how it is automated.
#pragma once

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/modules/kinds/MvnUtility.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/ModuleRig.h"

#include <string>
#include <vector>

namespace Bench {

inline constexpr int kBlockFrames = 512;
inline constexpr float kInputAmplitude = 0.5f;

/// The parameters that a type adds to those of its kind.
inline int firstOwnParameter(const Mvn::MvnPlugin& module) {
    if (dynamic_cast<const Mvn::MvnEffect*>(&module) != nullptr)
        return Mvn::MvnEffect::kFirstEffectParameter;
    if (dynamic_cast<const Mvn::MvnModulator*>(&module) != nullptr)
        return Mvn::MvnModulator::kFirstModulatorParameter;
    if (dynamic_cast<const Mvn::MvnMidiPlayer*>(&module) != nullptr)
        return Mvn::MvnMidiPlayer::kFirstPlayerParameter;
    return Mvn::MvnPlugin::kNumBaseParameters;
}

/// One LFO moves every parameter of the module's own, so that each control tick sends new values. False when the
/// type has none.
inline bool modulateOwnParameters(Testing::ModuleRig& rig) {
    Mvn::MvnPlugin& target = rig.module();
    const int first = firstOwnParameter(target);
    if (target.getNumParameters() <= first)
        return false;
    Mvn::MvnPlugin& lfo = rig.add("lLFO");
    for (int index = first; index < target.getNumParameters(); ++index)
        rig.link(lfo, target, index);
    return true;
}

/// Every registered type id, in the registry's order.
inline std::vector<std::string> registeredTypeIds() {
    Mvn::PluginFactory factory;
    Mvn::registerModuleTypes(factory);
    std::vector<std::string> typeIds;
    for (const Mvn::MvnPluginInfo* type : factory.getTypes())
        typeIds.emplace_back(type->typeId);
    return typeIds;
}

} // namespace Bench
