/*
 * Connects the event hub of an instrument to the objects that do the work: its graph, its presets,
 * or the module or layer concerned. The constructor makes all subscriptions, and many handlers
 * reach the instrument through this object, so the instrument has to outlive it. Modules arrive as
 * a uid or a pointer, and parameter and link requests that lead to no module are ignored.
 */
#include "engine/modules/instrument/HubRequests.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modules/instrument/InstrumentPresets.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "platform/os/Clock.h"
#include "platform/os/Messages.h"

namespace Mvn {
namespace {

/// A preset may have many such panels, and a host project many instances, so one box stands for all that follow soon.
/// The first request of the process shows nothing: it only starts the quiet time.
void showPresetUpdateWarning(const std::string& panelName) {
    constexpr std::chrono::milliseconds kQuietTime{2000};
    static std::optional<Fendrel::Instant> lastWarning;

    const Fendrel::Instant now = Fendrel::steadyNow();
    const bool isFirst = !lastWarning;
    // With requests at 0, 500 and 2600 ms, the first only starts the clock, the second is dropped
    // and the third shows the box. A dropped request leaves `lastWarning` alone, so a steady
    // stream cannot hold the box back for ever. Whole milliseconds are compared, so the quiet time
    // ends at 2001 ms.
    if (!isFirst && std::chrono::floor<std::chrono::milliseconds>(now - *lastWarning) <= kQuietTime)
        return;
    lastWarning = now;
    if (isFirst)
        return;
    Fendrel::showMessage("Warning", "This preset requires an update to the " + panelName + " panel");
}

MvnLayer* layerOf(const MvnPlugin* module) {
    // Null also for a module whose owner is not an `MvnLayer`; the structure handlers then have
    // nothing to redistribute.
    return module ? dynamic_cast<MvnLayer*>(module->getOwnerLayer()) : nullptr;
}

} // namespace

HubRequests::HubRequests(MvnInstrument& primaryInstrument) : instrument(primaryInstrument) {
    PluginEvents& hub = instrument.getPluginEvents();
    // The answer goes back through the reference that the asker passed in.
    subscribe(hub.primaryInstrumentQuery, [this](MvnInstrument*& answer) { answer = &instrument; });
    subscribe(hub.panelUpdateWarning, showPresetUpdateWarning);
    subscribe(hub.saveQuickSlotPresetRequest,
              [this](const std::string& slot) { instrument.getPresets().saveStateToConfiguration(slot); });
    serveModules();
    serveLinks();
}

void HubRequests::serveModules() {
    PluginEvents& hub = instrument.getPluginEvents();
    subscribe(hub.moduleParameterChangeRequest, [this](const std::string& uid, int parameter, float value) {
        if (MvnPlugin* module = instrument.findModule(uid))
            module->setParameter(parameter, value);
    });
    subscribe(hub.removeModuleRequest,
              [this](const std::string& uid) { instrument.getGraph().removeModuleByUid(uid); });
    subscribe(hub.moduleRemoved, [this](const std::string& uid) { instrument.getGraph().detachModule(uid); });
    // The layer is looked up from the effect at each event, so the handler stays right when the
    // effect has moved to another layer.
    subscribe(hub.effectStructureChanged, [](MvnEffect* effect) {
        if (MvnLayer* layer = layerOf(effect))
            layer->redistributeEffects();
    });
    subscribe(hub.modulatorStructureChanged, [](MvnModulator* modulator) {
        if (MvnLayer* layer = layerOf(modulator))
            layer->redistributeModulators();
    });
}

void HubRequests::serveLinks() {
    PluginEvents& hub = instrument.getPluginEvents();
    subscribe(hub.createLinkRequest, [](MvnModulator* modulator, MvnPlugin* target, int parameter, int output) {
        if (modulator)
            modulator->addModulationLink(target, parameter, output);
    });
    subscribe(hub.addLinkRequest, [this](Fendrel::ModulationLinkModel* model) {
        // The model's label is the key by which its modulator is found. A null model, or a label
        // that matches no modulator, adds no link.
        if (auto* modulator = model ? instrument.findModuleAs<MvnModulator>(model->label) : nullptr)
            modulator->addModulationLinkFromModel(model);
    });
    // The link is given by its position in the modulator's list, not by an identity of its own.
    subscribe(hub.removeLinkRequest, [](MvnModulator* modulator, std::size_t link) {
        if (modulator)
            modulator->removeLinkAt(link);
    });
}

} // namespace Mvn
