// How modules enter and leave a chain, one by one or with a state.

#include "engine/effects/containers/ParallelEffectChain.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/effects/containers/ChainVoice.h"

#include <optional>

namespace Mvn {
namespace {

/// The hub knows modules by uid alone, and an instrument that is only loaded to be copied from has the primary's uids.
bool isAnotherPrimary(InstrumentBase& instrument) {
    MvnInstrument* primary = nullptr;
    instrument.getPluginEvents().primaryInstrumentQuery.fire(primary);
    return primary && primary != instrument.asInstrument();
}

} // namespace

void deleteSubModules(InstrumentBase& instrument, const std::vector<MvnPlugin*>& doomed) {
    const bool announce = !doomed.empty() && !isAnotherPrimary(instrument);
    for (MvnPlugin* module : doomed) {
        if (announce)
            instrument.getPluginEvents().moduleRemoved.fire(std::string(module->getUid()));
        module->deletePlugin();
    }
}

MvnPlugin* ParallelEffectChain::getModuleByName(const std::string& name) const {
    return findByInstanceName(name, effects, modulators);
}

/// A module that has the uid already gives up its place.
template <typename Rack>
MvnPlugin* ParallelEffectChain::addToRack(Rack& rack, const std::string& typeId, const std::string& uid) {
    std::optional<InstrumentBase::Removal> removal;
    if (rack.indexOf(uid) >= 0)
        removal.emplace(getOwnerInstrument());
    const auto edit = lockForEdit();

    // These must not list a modulator while it is deleted.
    perVoiceModulators.removeAll(false);
    globalModulators.removeAll(false);
    MvnPlugin* const added = rack.addPlugin(typeId, uid);
    if (added) {
        added->applyProcessingLevel(getProcessingLevel());
        adopt(*added);
    }
    sortModulators();
    if (!added)
        return nullptr;

    if (removal)
        getPluginEvents().pluginDeleted.fire(added->getUid());
    getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
    return added;
}

MvnPlugin* ParallelEffectChain::addEffect(const std::string& typeId, const std::string& uid) {
    return addToRack(effects, typeId, uid);
}

MvnPlugin* ParallelEffectChain::addModulator(const std::string& typeId, const std::string& uid) {
    return addToRack(modulators, typeId, uid);
}

void ParallelEffectChain::adopt(MvnPlugin& module) {
    module.setParentModule(this);
    module.setOwnerLayer(getOwnerLayer());
    module.setOwnerInstrument(getOwnerInstrument());
}

MvnPlugin* ParallelEffectChain::duplicateChild(MvnPlugin& child) {
    const auto edit = lockForEdit();
    MvnPlugin* const copy = addCopyOf(child);
    if (!copy)
        return nullptr;
    sortModulators();
    getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
    copy->afterStateRestored(1);
    return copy;
}

void ParallelEffectChain::pluginDeleted(MvnPlugin& child) {
    const auto edit = lockForEdit();
    if (!effects.detachPlugin(child.getUid()) && !modulators.detachPlugin(child.getUid()))
        return;
    sortModulators();
    child.shutup(false);
    getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
}

void ParallelEffectChain::sortModulators() {
    perVoiceModulators.selectFrom(modulators, [](const MvnPlugin& each) { return each.isPerVoice(); });
    globalModulators.selectFrom(modulators, [](const MvnPlugin& each) { return !each.isPerVoice(); });
    forEachVoice<ChainVoice>([](ChainVoice& voice) { voice.reserveSubVoices(); });
}

/// A module inside has made itself new voices, perhaps for another processing level.
void ParallelEffectChain::moduleRebuilt(MvnPlugin& module) {
    if (module.getParentModule() != this || isRebuilding)
        return;

    const auto edit = lockForEdit();
    if (module.getPluginInfo().kind == ModuleKind::Effect) {
        getOutermostModule().rebuildVoices(
            {.notify = true, .startGlobal = true}); // Or no voice of this chain would ever pick them up.
        return;
    }
    if ((perVoiceModulators.indexOf(module.getUid()) >= 0) != module.isPerVoice())
        module.detachUi();
    sortModulators();
    startGlobalModulators();
}

void ParallelEffectChain::deleteModules() {
    const auto edit = lockForEdit();
    std::vector<MvnPlugin*> doomed;
    effects.forEach([&](MvnPlugin& effect) { doomed.push_back(&effect); });
    modulators.forEach([&](MvnPlugin& modulator) { doomed.push_back(&modulator); });
    effects.removeAll(false);
    modulators.removeAll(false);
    sortModulators();
    deleteSubModules(getOwnerInstrument(), doomed);
}

void ParallelEffectChain::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnEffect::getProgramState(out, fromFullState);
    effects.getState(out["fxs"]);
    modulators.getState(out["mods"]);
}

bool ParallelEffectChain::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;

    const InstrumentBase::Removal removal(getOwnerInstrument());
    const RestoreScope restoring(*this);
    if (fromFullState)
        return readProgram(state, true);

    const bool keepsDryWet = options.preserveDryWetStatus;
    const float dryWet = getParameter(kDryWet);
    mvnjson::value copy = state;
    updateUids(copy, getUid() + "_");
    const bool accepted = readProgram(copy, false);
    if (keepsDryWet) {
        setParameter(kDryWet, dryWet);
        options.preserveDryWetStatus = true;
    }

    // The program may come from a chain at another level.
    applyProcessingLevel(getProcessingLevel());
    restartOutermost();
    return accepted;
}

bool ParallelEffectChain::readProgram(const mvnjson::value& state, bool fromFullState) {
    deleteModules();
    // A list that is missing leaves its rack empty.
    effects.setState(state.get("fxs"));
    modulators.setState(state.get("mods"));
    forEachModule([this](MvnPlugin& module) { adopt(module); });
    sortModulators();
    return MvnEffect::setProgramState(state, fromFullState);
}

void ParallelEffectChain::restartOutermost() {
    MvnPlugin& outermost = getOutermostModule();
    outermost.stop();
    outermost.start();
    outermost.afterStateRestored(0);
    outermost.rebuildVoices(
        {.notify = true, .startGlobal = true}); // Only this tells the modulators outside to link to the new voices.
    outermost.afterStateRestored(1);
}

} // namespace Mvn
