/*
 * Keeps a reference to another module usable across renames, deletions and state loading. The uid
 * is what gets saved and looked up, while the pointer set by `pointAt` is what callers use;
 * `readState` takes only the uid, and `resolve` later turns it into a pointer.
 */
#include "engine/modules/core/ModuleReference.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"

namespace Mvn {

void ModuleReferenceBase::follow() {
    PluginEvents& hub = owner.getPluginEvents();
    owner.subscribe(hub.moduleRenamed, [this](const std::string& from, const std::string& to) {
        if (from == uid)
            uid = to;
    });

    const auto forgetIfNamed = [this](const std::string& deleted) {
        if (deleted == uid)
            forget();
    };
    owner.subscribe(hub.moduleRemoved, forgetIfNamed);
    owner.subscribe(hub.pluginDeleted, forgetIfNamed);

    // A module may go unannounced with its container, whose new program may then bring another of the same uid.
    owner.subscribe(hub.modulesWereDeleted, [this] {
        if (!wasBound || isBound())
            return;
        // The uid still names the lost module, so this finds a successor of the same name if there
        // is one.
        resolve();
        if (!isBound())
            forget();
    });
}

void ModuleReferenceBase::readState(const mvnjson::value& state) {
    bind(nullptr);
    // This must follow `bind`, which clears the uid.
    uid = state.getString(key);
}

void ModuleReferenceBase::writeState(mvnjson::value& out) const {
    if (isBound())
        out[key] = uid;
}

void ModuleReferenceBase::resolve() {
    if (!uid.empty())
        bind(owner.getOwnerInstrument().findModule(uid));
}

void ModuleReferenceBase::bind(MvnPlugin* module) {
    const auto edit = owner.lockForEdit();
    pointAt(module);
    uid = module ? module->getUid() : std::string();
    wasBound = isBound();
}

void ModuleReferenceBase::forget() {
    // Held over the callback as well; `bind` takes the same lock again inside it.
    const auto edit = owner.lockForEdit();
    bind(nullptr);
    if (forgotten)
        forgotten();
}

} // namespace Mvn
