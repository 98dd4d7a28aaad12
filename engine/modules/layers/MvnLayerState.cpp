// A layer's program state, which holds all its modules.

#include "engine/modules/layers/MvnLayer.h"

#include "engine/base/events/PluginEvents.h"

namespace Mvn {
namespace {

/// Older states have a list for each processing level. This reads two of them, and joins them in the rack of all.
template <typename Rack>
void readSplitLists(Rack& all, Rack& perVoice, const mvnjson::value& perVoiceState, Rack& global,
                    const mvnjson::value& globalState) {
    // Both level racks must be empty by now, because setState deletes what a rack held before.
    // clearModules has seen to that.
    perVoice.setState(perVoiceState);
    global.setState(globalState);
    auto joined = perVoice.copyList();
    std::ranges::copy(global.copyList(), std::back_inserter(joined));
    // The joined list has the per-voice modules first, then the global ones. They stay in their
    // level racks too, so the stored list and not the processing level decides where each one
    // runs.
    all.replaceModules(std::move(joined), false);
}

} // namespace

void MvnLayer::getProgramState(mvnjson::value& out, bool fromFullState) {
    // A clone stores only where it came from, because loading makes it again from the state of its
    // original and the numClones there.
    if (isClone()) {
        out["clonedFrom"] = clonedFrom;
        out["cloneIndex"] = cloneIndex;
        layerSettings.numClones = 0;
        return;
    }

    if (layerSettings.numClones != 0)
        out["numClones"] = layerSettings.numClones;
    LayerBase::getProgramState(out, fromFullState);
    oscillators.getState(out["oscs"]);
    midiPlayers.getState(out["midiPlayers"]);
    effects.getState(out["fxs"]);
    modulators.getState(out["mods"]);
    out["mainEnv"] = mainEnvelope ? mainEnvelope->getUid() : std::string();
    out["isOff"] = isOff();

    mvnjson::value globalOscState(mvnjson::Kind::Object);
    if (globalOscParameters)
        globalOscParameters->getState(globalOscState);
    out["oscGlobalParameters"] = std::move(globalOscState);
}

bool MvnLayer::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;
    // Such a state holds no modules, so it is accepted and the layer stays as it is. The key
    // differs from "clonedFrom_", which forEachModuleState puts into the full states it makes for
    // clones.
    if (state.contains("clonedFrom"))
        return true;

    const InstrumentBase::Removal removal(getOwnerInstrument());
    const RestoreScope restoring(*this);
    heldNotes = 0;
    // The uids are kept here, and the afterStateRestored passes are left to the caller.
    if (fromFullState)
        return readProgram(state, true);

    shutup(false);
    // The uids are changed in a copy, since the caller's state is const.
    mvnjson::value copy = state;
    updateUids(copy, {});
    const bool accepted = readProgram(copy, false);
    // Every module finishes pass 0 before the first one starts pass 1.
    afterStateRestored(0);
    afterStateRestored(1);
    return accepted;
}

bool MvnLayer::readProgram(const mvnjson::value& state, bool fromFullState) {
    // Comes first, so that a state refused by the base class leaves the old modules in place.
    if (!LayerBase::setProgramState(state, fromFullState))
        return false;

    // In a full state the same uids come back, so links to them stay. Pointers to the old modules must not.
    if (fromFullState) {
        forEachModule([this](const MvnPlugin& module) { getPluginEvents().pluginDeleted.fire(module.getUid()); });
    }
    // Removal requests go out only for a partial state; a full one has already announced each
    // deletion above.
    clearModules(!fromFullState);

    clonedFrom = state.getString("clonedFrom_");
    cloneIndex = state.getInt64("cloneIndex_");
    // The state of a clone is a copy of the original's and still contains numClones. Reading it
    // there would give each clone clones of its own.
    if (!isClone() && layerSettings.numClones == 0)
        layerSettings.numClones = state.getInt64("numClones");

    createGlobalOscParameters(state.get("oscGlobalParameters"));
    midiPlayers.setState(state.get("midiPlayers"));
    oscillators.setState(state.get("oscs"));
    readEffects(state);
    readModulators(state);
    // The racks make modules without an owner layer. Redistributing sets it for effects and
    // modulators, but oscillators, MIDI players and modules from split lists get it only here.
    for (MvnPlugin* module : listModules())
        module->setOwnerLayer(this);
    modulesChanged();

    // Looks among the per-voice modulators only, so this must wait until they are read. An unknown
    // uid gives -1 and therefore no main envelope.
    const int envelopeIndex = perVoiceModulators.indexOf(state.getString("mainEnv"));
    mainEnvelope = envelopeIndex < 0 ? nullptr : perVoiceModulators.read()[envelopeIndex];
    off = state.getBool("isOff");
    if (const mvnjson::value& zone = state.get("exclusiveZone"); zone.isInteger())
        layerSettings.exclusiveZone = zone.asInt64();
    settingsChanged();
    return true;
}

void MvnLayer::readEffects(const mvnjson::value& state) {
    // The key "filters" marks an older state, where "fxs" lists only the global effects. Without
    // it "fxs" lists all of them, and their levels sort them into racks.
    if (state.contains("filters")) {
        readSplitLists(effects, perVoiceEffects, state.get("filters"), earlyEffects, state.get("fxs"));
    } else {
        effects.setState(state.get("fxs"));
        redistributeEffects();
    }
}

void MvnLayer::readModulators(const mvnjson::value& state) {
    // Likewise "mods" means the per-voice modulators when "gmods" is present, and all modulators
    // otherwise.
    if (state.contains("gmods")) {
        readSplitLists(modulators, perVoiceModulators, state.get("mods"), globalModulators, state.get("gmods"));
    } else {
        modulators.setState(state.get("mods"));
        redistributeModulators();
    }
}

void MvnLayer::afterStateRestored(int pass) {
    const auto edit = lockForEdit();
    LayerBase::afterStateRestored(pass);
    for (MvnPlugin* module : listModules())
        module->afterStateRestored(pass);
}

} // namespace Mvn
