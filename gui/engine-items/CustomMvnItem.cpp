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

void EngineStateWatch::watchState(PluginEvents& hub, mvnevents::ScopedCallbacksHolder& holder) {
    holder.subscribe(hub.presetChanged, [this] { reloadWhenSafe(); });
    holder.subscribe(hub.modulesWillBeDeleted, [this] {
        ++openDeletions;
        releaseEngineData();
    });
    holder.subscribe(hub.modulesWereDeleted, [this] {
        openDeletions = std::max(openDeletions - 1, 0);
        reloadWhenSafe();
    });
}

void EngineStateWatch::reloadWhenSafe() {
    if (!areModulesBeingDeleted())
        reloadFromEngine();
}

} // namespace Mvn
