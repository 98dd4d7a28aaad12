/*
 * Turns the instrument into a JSON state and back, either in full with its module racks or as host
 * parameter values with a few modules' settings. Writing picks the form from a project option,
 * while reading picks it from the state itself. A full read clears the instrument, fills the
 * racks, lets the modules finish in two passes and then upgrades the format. A parameters read
 * sets values on the modules that are there, after reloading the initial preset if the project
 * asks for it. Both go through markApplied, which raises the flag that writing waits for.
 */
#include "engine/modules/instrument/InstrumentState.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/modules/instrument/InstrumentPresets.h"
#include "engine/modules/instrument/InstrumentRenderer.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/project/MvnProject.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "platform/os/Messages.h"

namespace Mvn {
namespace {

using Fendrel::ScopeExit;

// The caller has to keep the returned guard, because its end fires the closing false on whichever
// way the caller is left. A dropped result would announce the end of the transfer before anything
// has moved.
[[nodiscard]] auto announceTransfer(PluginEvents& hub) {
    hub.stateTransfer.fire(true);
    return ScopeExit([&hub] { hub.stateTransfer.fire(false); });
}

[[nodiscard]] auto announcePresetChange(PluginEvents& hub) {
    hub.presetChanged.fire();
    return ScopeExit([&hub] { hub.presetChanged.fire(); });
}

std::string templateVersionOf(const mvnjson::value& state) {
    return state.getString("templateVersion", "0");
}

template <typename Rack>
void readRack(Rack& rack, const mvnjson::value& stored, InstrumentBase& instrument) {
    rack.setState(stored);
    for (MvnPlugin* module : rack.copyList())
        module->setOwnerInstrument(instrument);
}

} // namespace

InstrumentState::InstrumentState(MvnInstrument& owner, InstrumentRenderer& blockRenderer)
    : instrument(owner), renderer(blockRenderer), graph(owner.getGraph()),
      product(owner.getProject().getDescriptionOrDefaults()) {}

// Writing.

void InstrumentState::write(mvnjson::value& out) {
    runUiRunnables();
    flushGlobalEvents();
    const auto transfer = announceTransfer(instrument.getPluginEvents());
    writeMembers(out, instrument.getProject().getOptions().savePresetsAsParameters ? Form::ParametersOnly : Form::Full);
}

void InstrumentState::writeMembers(mvnjson::value& out, Form form) const {
    if (!stateLoaded)
        return;
    instrument.InternalPlugin::getState(out);
    out["pluginVersion"] = product.getVendorVersion();
    out["patchFormatVersion"] = product.getPatchFormatVersion();
    // The version that came with the last full state, not one of the product's own, so a patch
    // keeps it from save to save. readParamsState does not set it.
    out["templateVersion"] = templateVersion;
    out["sourceProject"] = product.getVstId();

    if (form == Form::Full) {
        writeGraph(out);
    } else {
        writeHostParameters(out);
        writeExtraSettings(out);
    }
}

void InstrumentState::writeGraph(mvnjson::value& out) const {
    graph.layers.getState(out["layers"]);
    graph.fxs.getState(out["fxs"]);
    graph.mods.getState(out["mods"]);
    graph.midiPlayers.getState(out["midiPlayers"]);
    graph.utilities.getState(out["utilities"]);

    instrument.getUserSettings().writeState(out);
    out["stash"] = instrument.stash;
    out["tags"] = mvnjson::array(instrument.tags.begin(), instrument.tags.end());
    if (!instrument.comments.empty())
        out["comments"] = instrument.comments;
}

void InstrumentState::writeHostParameters(mvnjson::value& out) const {
    // The position in the array is the only key: value 5 belongs to host parameter 5, and
    // readHostParameters counts on the same order. Reordering a product's parameters therefore
    // changes what its stored states mean.
    mvnjson::array values;
    for (int index = 0; index < instrument.getProject().getParametersDefinition().getNumParameters(); ++index)
        values.emplace_back(instrument.getShell()->getHostParameter(index));
    out["params"] = std::move(values);
}

void InstrumentState::writeExtraSettings(mvnjson::value& out) const {
    // Without a list, no "extraSettings" member is written. With one, a uid that finds no module,
    // or a module without settings, is passed over, so the array can be shorter than the list or
    // even empty.
    const mvnjson::value& uids = product.getValue("saveSettingsForPanels");
    if (!uids.isArray())
        return;
    mvnjson::array entries;
    for (const mvnjson::value& uid : uids.asArray()) {
        const MvnPlugin* module = instrument.findModule(uid.asString());
        if (!module || !module->getSettings())
            continue;
        mvnjson::value& entry = entries.emplace_back();
        entry["uid"] = module->getUid();
        entry["settings"] = mvnjson::value(mvnjson::Kind::Object);
        module->getSettings()->getState(entry["settings"]);
    }
    out["extraSettings"] = std::move(entries);
}

// Reading.

bool InstrumentState::read(const mvnjson::value& state) {
    const auto reading = Fendrel::setForScope(instrument.stateBeingSet, true);
    renderer.stateLoadBegins();
    flushGlobalEvents();

    if (const mvnjson::value* path = state.find("internalPresetPath"))
        return instrument.getPresets().loadInternalPreset(path->asString());
    if (state.getString("path") != MvnInstrument::kTypeId)
        return false;
    // Only writeHostParameters makes "params" an array, so any other value there, or none, means a
    // full state.
    if (!state.get("params").isArray())
        return readFullState(state);

    const EditLock::Edit edit(instrument.getEditLock());
    // Declared after the lock and so ended before it: the second presetChanged fires with the lock
    // still held. In readFullState the guard is older than the removal, and the second event comes
    // after it.
    const auto change = announcePresetChange(instrument.getPluginEvents());
    readParamsState(state);
    return true;
}

bool InstrumentState::isTemplateVersionCompatible(const std::string& version) const {
    const mvnjson::value& accepted = product.getValue("compatibleTemplateVersions");
    // A product without a list accepts every version, but an empty list refuses them all. The
    // match is exact: with "1" and "2" listed, "2.0" is refused.
    return !accepted.isArray() || std::ranges::count(accepted.asArray(), mvnjson::value(version)) != 0;
}

bool InstrumentState::readFullState(const mvnjson::value& state) {
    // This check has to stay ahead of everything below, since a refusal after clear() would leave
    // the old patch gone.
    if (!isTemplateVersionCompatible(templateVersionOf(state))) {
        Fendrel::showMessage("Error", "This preset is not compatible with this plugin version", true);
        return false;
    }

    PluginEvents& hub = instrument.getPluginEvents();
    const auto transfer = announceTransfer(hub);
    const auto change = announcePresetChange(hub);
    runUiRunnables();

    // Locals end in reverse order, and the order of these declarations relies on it: first
    // moduleListChanged is enabled again, then the removal ends, then this notice goes out, then
    // the second presetChanged, and last the end of the transfer. Declared below `quiet`, the
    // notice would run while its event is still disabled.
    const ScopeExit notice([this] { instrument.notifyModuleListChanged(false); });
    const InstrumentBase::Removal removal(instrument);
    // The host parameters belong to the primary instrument. Any other is only loaded to be copied from.
    ParametersDefinition& hostParameters = instrument.getProject().getParametersDefinition();
    if (instrument.isPrimary())
        hostParameters.clearModuleCaches();
    instrument.clear(true);
    resetNoteCounters();

    const mvnevents::ScopedDisable quiet(hub.moduleListChanged);
    const bool accepted = rebuildFrom(state);
    if (!instrument.getUserSettings().isTuningLocked())
        instrument.getUserSettings().announceTuning();
    markApplied();
    if (instrument.isPrimary())
        hostParameters.bindInstrument(instrument);
    return accepted;
}

bool InstrumentState::rebuildFrom(const mvnjson::value& state) {
    graph.setLoading(true);
    const ScopeExit loaded([this] { graph.setLoading(false); });
    renderer.layerMixer.forgetLastTick();
    // The count has to start from zero here, because growLinkPool, called from finishModules,
    // sizes the pool by it. A leftover from earlier would be multiplied by the number of voices.
    instrument.linkCounter = 0;
    instrument.setUid("Instrument");
    templateVersion = templateVersionOf(state);
    readTexts(state);

    readRacks(state);
    const bool accepted = instrument.InternalPlugin::setState(state);
    finishModules();
    instrument.getUserSettings().readState(state);
    upgradeFormat(state.get("patchFormatVersion"));
    return accepted;
}

void InstrumentState::readTexts(const mvnjson::value& state) {
    instrument.stash = state.getString("stash");
    instrument.currentPresetSourceProject = state.getString("sourceProject");
    instrument.comments = state.getString("comments");
    instrument.tags.clear();
    for (const mvnjson::value& tag : state.getArray("tags")) {
        if (tag.isString())
            instrument.tags.push_back(tag.asString());
    }
}

void InstrumentState::readRacks(const mvnjson::value& state) {
    readRack(graph.mods, state.get("mods"), instrument);
    readRack(graph.midiPlayers, state.get("midiPlayers"), instrument);
    readRack(graph.utilities, state.get("utilities"), instrument);
    readRack(graph.fxs, state.get("fxs"), instrument);
    readOldFxBuses(state.getArray("fxBuses"));
    readRack(graph.layers, state.get("layers"), instrument);
    graph.layers.recountSolos();
}

/// Older states have a bare list of effects for each bus. Each bus goes in front of those before it.
void InstrumentState::readOldFxBuses(const mvnjson::array& effectLists) {
    for (std::size_t index = 0; index < effectLists.size(); ++index) {
        // Three old lists become Bus1, Bus2 and Bus3, and stand in the rack as Bus3, Bus2, Bus1.
        // The number follows the position in the old list, so a bus that cannot be created leaves
        // a gap and the others keep their uids.
        const std::string uid = "Bus" + std::to_string(index + 1);
        MvnEffect* const bus = graph.fxs.createPlugin("@FxBus", uid).release();
        if (!bus)
            continue;
        graph.fxs.addPluginToFront(bus);
        bus->setOwnerInstrument(instrument);
        bus->setState(mvnjson::value(mvnjson::object{
            {"uid", uid}, {"instanceName", uid}, {"fxs", effectLists[index]}, {"mods", mvnjson::array{}}}));
    }
}

/// Links and sources are resolved in the second pass, when every module has its voices.
void InstrumentState::finishModules() {
    graph.growLinkPool();
    // The modules are gathered once, so that both passes meet the same ones in the same order. The
    // first pass must be through with all of them before the second begins with any.
    std::vector<MvnPlugin*> modules;
    ModuleGraph::forEachIn([&](MvnPlugin& module) { modules.push_back(&module); }, graph.mods, graph.midiPlayers,
                           graph.utilities, graph.layers, graph.fxs);
    for (const int pass : {0, 1}) {
        for (MvnPlugin* module : modules)
            module->afterStateRestored(pass);
    }
}

void InstrumentState::upgradeFormat(const mvnjson::value& storedVersion) {
    // Anything but an integer counts as version 1, and a negative number as 0. A state of version
    // 2 in a product at version 4 fires 3 and then 4, so a listener handles one step at a time. A
    // state at or above the product's version fires nothing.
    int version = storedVersion.isInteger() ? std::max(storedVersion.asInt(), 0) : 1;
    while (version < product.getPatchFormatVersion())
        instrument.getPluginEvents().patchFormatUpgrade.fire(++version);
}

void InstrumentState::readParamsState(const mvnjson::value& state) {
    runUiRunnables();
    resetNoteCounters();
    // The initial preset goes in first, so that the stored values land on top of it. The second
    // condition keeps this from calling itself without end when the initial preset is a parameters
    // state too.
    if (instrument.getProject().getOptions().reloadInitialTemplateWhenReceivingPreset &&
        !instrument.getPresets().isLoadingInitialPreset())
        instrument.loadInitialPreset();
    if (state.hasStringMember("programName"))
        instrument.setProgramName(state.getString("programName"));

    readHostParameters(state.getArray("params"));
    for (const mvnjson::value& entry : state.getArray("extraSettings")) {
        MvnPlugin* const module = instrument.findModule(entry.getString("uid"));
        if (module && entry.get("settings").isObject())
            module->applySettings(entry.get("settings"));
    }

    markApplied();
    instrument.getProject().getParametersDefinition().clearPendingActions();
    // The tick hands the new values to the voices, and the reset then snaps their smoothers there: were it the other
    // way round, the first moments after a load would still glide from the values before it.
    instrument.controlRateTick();
    for (Fendrel::InternalPlugin* plugin : instrument.getPluginRegistry().getValues()) {
        if (auto* module = dynamic_cast<MvnPlugin*>(plugin))
            module->resetVoices();
    }
}

void InstrumentState::readHostParameters(const mvnjson::array& values) {
    const ParametersDefinition& hostParameters = instrument.getProject().getParametersDefinition();
    Fendrel::IPluginShell& shell = *instrument.getShell();
    // The loop counts parameters, not values. With 10 parameters and 8 stored values, parameters 8
    // and 9 get what the definition reports for this instrument, and surplus values are ignored.
    // An entry that is not a number leaves its parameter alone without shifting those after it.
    for (int index = 0; index < hostParameters.getNumParameters(); ++index) {
        if (index >= std::ssize(values))
            shell.setHostParameter(index, hostParameters.getParameterValue(instrument, index));
        else if (const mvnjson::value& value = values[static_cast<std::size_t>(index)]; value.isNumeric())
            shell.setHostParameter(index, value.asFloat());
    }
}

void InstrumentState::resetNoteCounters() {
    instrument.performance.heldNoteCount = 0;
    instrument.performance.noteOnCount = 0;
}

// A full state that rebuildFrom answered with false gets here as well, since the old patch has
// been replaced by then and the new one can be written.
void InstrumentState::markApplied() {
    renderer.stateWasApplied();
    stateLoaded = true;
}

// Changes that wait in the queues are made first, so that none lands after the state. Only the GUI thread may do that.

void InstrumentState::runUiRunnables() const {
    if (Fendrel::isUiThread())
        instrument.getShell()->getUiRunnableQueue().drain();
}

void InstrumentState::flushGlobalEvents() const {
    if (Fendrel::isUiThread())
        instrument.getShell()->getGlobalEventsQueue().flush();
}

} // namespace Mvn
