/*
 * Resolves a module path on first use and caches the module and its modulation links in two
 * atomics until they are cleared.
 */
#include "engine/project/parameters/ModuleTarget.h"

namespace Mvn {

ModuleTarget& ModuleTarget::operator=(const ModuleTarget& other) {
    path = other.path;
    // The cached pointers belong to the old path.
    clear();
    return *this;
}

Fendrel::InternalPlugin* ModuleTarget::findModule(const ModuleDirectory& directory) const {
    Fendrel::InternalPlugin* found = module;
    if (found == nullptr && !path.empty()) {
        found = directory.findModuleByPath(path);
        // Stored before the module: a thread that sees the module set skips the lookup and must
        // find the modulator already there.
        modulator = found != nullptr ? directory.findModulatorByPath(path) : nullptr;
        module = found;
    }
    return found;
}

const Fendrel::ModulationLinksModel* ModuleTarget::findModulator(const ModuleDirectory& directory) const {
    return findModule(directory) != nullptr ? modulator.load() : nullptr;
}

void ModuleTarget::forget(const Fendrel::InternalPlugin* deletedModule) {
    if (module == deletedModule)
        clear();
}

void ModuleTarget::clear() {
    module = nullptr;
    modulator = nullptr;
}

} // namespace Mvn
