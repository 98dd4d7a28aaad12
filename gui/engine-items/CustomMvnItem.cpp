/*
 * Finds the engine behind a panel item by way of its owner UI, and ties an item's hold on module
 * data to the engine's events: release before modules are deleted, reload after that and after a
 * preset change.
 */
#include "gui/engine-items/CustomMvnItem.h"

#include "engine/host/engine-object/EngineVst.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Mvn {

EngineVst* findEngine(const Fendrel::CustomPanelItem& item) {
    const Fendrel::CustomPluginUI* const ui = item.getOwnerUi();
    return ui != nullptr ? dynamic_cast<EngineVst*>(&ui->getPlugin()) : nullptr;
}

PluginEvents* findPluginEvents(const Fendrel::CustomPanelItem& item) {
    const EngineVst* const engine = findEngine(item);
    return engine != nullptr ? &engine->getPluginEvents() : nullptr;
}

void EngineStateWatch::watchState(EngineVst& engine, mvnevents::ScopedCallbacksHolder& holder) {
    const auto reloadWhenSafe = [this, &engine] {
        // A preset change that comes during a deletion is left for modulesWereDeleted to make
        // good.
        if (!engine.areModulesBeingDeleted())
            reloadFromEngine();
    };
    PluginEvents& hub = engine.getPluginEvents();
    holder.subscribe(hub.presetChanged, reloadWhenSafe);
    holder.subscribe(hub.modulesWillBeDeleted, [this] { releaseEngineData(); });
    holder.subscribe(hub.modulesWereDeleted, reloadWhenSafe);
}

} // namespace Mvn
