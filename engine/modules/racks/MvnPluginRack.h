#pragma once

// A rack whose modules come from the factory. Threads are as for `InternalPluginRack`.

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

} // namespace Mvn
