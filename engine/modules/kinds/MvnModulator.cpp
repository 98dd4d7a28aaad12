// A modulator's life, outputs and state.

#include "engine/modules/kinds/MvnModulator.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/modules/core/MvnEffect.h"

#include <utility>

namespace Mvn {

MvnModulator::MvnModulator(const ModuleContext& context) : MvnPlugin(context) {
    // `bipolar` is a function, so the parameter follows later changes of `polarity`.
    addParameters<kNumBaseParameters, kFirstModulatorParameter>({
        {.name = "Mod amount", .defaultValue = 1.0f, .bipolar = [this] { return polarity != 0; }},
        {.name = "Freeze", .text = onOffText},
        {.name = "unused"},
        {.name = "unused"},
    });
}

float MvnModulator::getCpuCost() const {
    return MvnPlugin::getCpuCost() * getControlRateInverse();
}

void MvnModulator::start() {
    MvnPlugin::start();

    PluginEvents& hub = getPluginEvents();
    subscribe(hub.moduleRenamed,
              [this](const std::string& from, const std::string& to) { renameLinkTarget(from, to); });
    subscribe(hub.moduleRemoved, [this](const std::string& uid) { removeLinksTo(uid); });
    subscribe(hub.effectStructureChanged, [this](MvnEffect* effect) { updateLinks(*effect); });
    subscribe(hub.modulatorStructureChanged, [this](MvnModulator* modulator) { updateLinks(*modulator); });
    subscribe(hub.linkQuery, [this](const std::string& targetUid, int parameter, std::vector<Link>* answer) {
        answerLinkQuery(targetUid, parameter, *answer);
    });

    if (isEnvelope() && getOwnerLayer())
        getOwnerLayer()->offerMainEnvelope(*this);
}

MvnPlugin* MvnModulator::duplicate() {
    MvnPlugin* copy = MvnPlugin::duplicate();
    if (auto* modulator = dynamic_cast<MvnModulator*>(copy)) {
        // The state that the copy has read names copies of the targets, which do not exist.
        modulator->pendingLinks = {};
        // Built from this modulator's own links, so the copy drives the same targets as the
        // original.
        modulator->recreateLinks(links);
    }
    return copy;
}

void MvnModulator::setProcessingLevel(int level) {
    const auto edit = lockForEdit();
    // The level is set before the rebuild, which decides by it which links may stay.
    applyProcessingLevel(level);
    rebuildVoices({.notify = true, .startGlobal = true});
}

void MvnModulator::recreateVoiceManager() {
    const auto edit = lockForEdit();
    // Cleared before the old voices are replaced, so that `getModulatorOutput` falls back to the
    // default output instead of following a stale pointer.
    firstVoice = nullptr;
    MvnPlugin::recreateVoiceManager();
    if (const auto voices = readVoiceManager())
        firstVoice = dynamic_cast<ModulatorVoice*>(voices->getPoolVoice(0));
}

// Run-time links hang on the voices that are about to go, so the list is copied, cleared and made
// again on the new voices. During a restore `setState` has already cleared the links and the
// stored ones still wait in `pendingLinks`, so the base does all the work.
void MvnModulator::rebuildVoices(VoiceRebuild how) {
    if (isRestoringState()) {
        MvnPlugin::rebuildVoices(how);
        return;
    }

    const auto edit = lockForEdit();
    Fendrel::ModulationLinksModel kept = links;
    // Counts down so that a removal does not shift entries still to be checked: with four links,
    // removing 2 moves 3 into its place, and that one has been seen. For a modulator that is not
    // per voice the loop does not run.
    for (int index = kept.getNumLinks() - 1; isPerVoice() && index >= 0; --index) {
        if (!suitsPerVoiceSource(*kept.getLink(index)))
            kept.removeLinkAt(index);
    }
    clearLinks();
    MvnPlugin::rebuildVoices(how);
    recreateLinks(kept);
}

void MvnModulator::notifyStructureChanged() {
    getPluginEvents().modulatorStructureChanged.fire(this);
}

void MvnModulator::getState(mvnjson::value& out) {
    MvnPlugin::getState(out);
    links.getState(out["links"]);
    out["o"] = selectedOutput;
    out["bp"] = polarity.get();
    if (!customOutputs.empty())
        out["customOutputs"] = mvnjson::array(customOutputs.begin(), customOutputs.end());
}

// Links and custom names are dropped before the base reads the state. A state without
// `customOutputs`, which `getState` omits when there are none, thus leaves no old names behind,
// and a state that the base rejects leaves the modulator without links.
bool MvnModulator::setState(const mvnjson::value& state) {
    const RestoreScope restoring(*this);
    clearLinks();
    customOutputs.clear();
    pendingLinks = {};
    if (!MvnPlugin::setState(state))
        return false;

    if (const mvnjson::array& stored = state.getArray("links"); !stored.empty()) {
        getOwnerInstrument().linkCounter += std::ssize(stored);
        pendingLinks = stored;
    }
    state.read("o", selectedOutput);
    // The polarity may be stored as a boolean or a number: true becomes 1, while an integer such
    // as 2 is kept. The integer test keeps a number from being reduced to a plain yes.
    polarity = state.getBool("bp") && !state.get("bp").isInteger() ? 1 : state.getInt("bp");
    for (const mvnjson::value& name : state.getArray("customOutputs")) {
        if (name.isString())
            customOutputs.push_back(name.asString());
    }
    return true;
}

void MvnModulator::afterStateRestored(int pass) {
    MvnPlugin::afterStateRestored(pass);
    Fendrel::ModulationLinksModel stored;
    // The pass is tested first, so other passes leave `pendingLinks` alone. The exchange empties
    // it, so the stored links are made only once.
    if (pass == 1 && stored.setState(std::exchange(pendingLinks, {})))
        recreateLinks(stored);
}

float MvnModulator::getModulatorOutput(int output) const {
    // Held until the return, because `firstVoice` is valid only while the manager is being read.
    const auto voices = readVoiceManager();
    const ModulatorVoice* voice = voices ? firstVoice.load() : nullptr;
    return voice ? voice->getOutputValue(output) : getDefaultOutput(output);
}

std::string MvnModulator::getOutputName(int output) const {
    const std::string custom = hasCustomOutputNames() ? getCustomOutputName(output) : std::string();
    return custom.empty() ? getDefaultOutputName(output) : custom;
}

std::string MvnModulator::getCustomOutputName(int output) const {
    return output >= 0 && output < std::ssize(customOutputs) ? customOutputs[output] : std::string();
}

// A bypassed modulator answers the amount that means no modulation: 0 when polarity is 0, and
// otherwise 0.5, the middle of the bipolar 0..1 range.
float MvnModulator::depthAt(float modAmount) const {
    const float neutral = polarity != 0 ? 0.5f : 0.0f;
    return isBypassed() ? neutral : modAmount;
}

} // namespace Mvn
