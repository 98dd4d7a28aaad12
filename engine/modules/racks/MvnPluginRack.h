#pragma once

// A rack whose modules come from the factory. Threads are as for `InternalPluginRack`.

#include "engine/modules/core/MvnPlugin.h"
#include "engine/modules/racks/InternalPluginRack.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

/// `Kind` is the base class of a kind of module, such as `MvnEffect`.
template <typename Kind>
class MvnPluginRack : public Fendrel::InternalPluginRack<Kind> {
public:
    using Fendrel::InternalPluginRack<Kind>::InternalPluginRack;

    Fendrel::PluginPtr<Kind> createPlugin(const std::string& typeId, const std::string& uid) override {
        auto created = PluginFactory::instance().createPlugin<Kind>(typeId, this->instrument, uid);
        if (created) {
            created->start();
            created->applyProcessingLevel(created->defaultProcessingLevel());
        }
        return created;
    }
};

/// The first module with that instance name, looking through the racks in turn. Null when there is none.
template <typename... Racks>
MvnPlugin* findByInstanceName(const std::string& name, const Racks&... racks) {
    MvnPlugin* found = nullptr;
    const auto test = [&](MvnPlugin& module) {
        if (!found && module.getInstanceName() == name)
            found = &module;
    };
    (racks.forEach(test), ...);
    return found;
}

} // namespace Mvn
