/*
 * Ties a script's mouse observer to one item and to the UI that passes the mouse events on. The
 * constructor enters it in the UI's list and the destructor takes it out, while the script context
 * owns the object until "forget".
 */
#include "gui/panels/root/CustomMouseObserver.h"

#include "engine/script/Class.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Fendrel {
namespace {

/// Those that the scripts of one context have made and not forgotten.
struct ScriptObservers {
    std::vector<std::unique_ptr<CustomMouseObserver>> list;
};

} // namespace

CustomMouseObserver::CustomMouseObserver(CustomPluginUI* owner, CustomPanelItem* item) {
    // With either one null, `watchedView` stays null, and `isWatching` is false for every view.
    if (owner == nullptr || item == nullptr)
        return;
    ui = owner;
    uiLife = owner->watch();
    watchedView = &item->getItemView();
    itemLife = item->watch();
    ui->addObserver(*this);
}

CustomMouseObserver::~CustomMouseObserver() {
    if (ui != nullptr && uiLife.isAlive())
        ui->removeObserver(*this);
}

void CustomMouseObserver::callScriptEvent(std::string_view event) {
    // The handler may end this object, so nothing may touch a member after the call.
    if (mvnbind::Context* const context = getScriptContext())
        context->callScriptEvent(this, event);
}

void bindMouseObserverScriptClass(mvnbind::Context& context) {
    mvnbind::Class<CustomMouseObserver>(context)
        .constructor("MouseObserver",
                     [&context](CustomPluginUI* ui, CustomPanelItem* item) {
                         auto& observers = context.getAttachment<ScriptObservers>().list;
                         return observers.emplace_back(std::make_unique<CustomMouseObserver>(ui, item)).get();
                     })
        .method("forget", [&context](CustomMouseObserver& observer) {
            // Erasing the entry destroys the observer, and its destructor then leaves the UI's
            // list.
            std::erase_if(context.getAttachment<ScriptObservers>().list,
                          [&observer](const auto& own) { return own.get() == &observer; });
        });
}

} // namespace Fendrel
