#include "engine/modules/core/InstrumentBase.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/modules/core/MvnPlugin.h"
#include "engine/project/MvnProject.h"

#include <algorithm>

namespace Mvn {
namespace {

constexpr int kNumVoiceScratchChannels = 4;

/// Scratch buffers are one period long, so a product that asks for no control rate gets the usual one.
int controlPeriodOf(const ProjectOptions& options) {
    return options.controlRate > 0 ? options.controlRate : ProjectOptions{}.controlRate;
}

} // namespace

InstrumentBase::Removal::Removal(InstrumentBase& owner) : instrument(owner) {
    if (instrument.removalDepth == 0)
        instrument.getPluginEvents().modulesWillBeDeleted.fire();
    ++instrument.removalDepth;
    edit.emplace(instrument.editLock);
}

InstrumentBase::Removal::~Removal() {
    edit.reset();
    if (--instrument.removalDepth == 0)
        Fendrel::callQuietly([this] { instrument.getPluginEvents().modulesWereDeleted.fire(); });
}

InstrumentBase::InstrumentBase(MvnProject& loadedProject)
    : project(loadedProject), controlPeriod(controlPeriodOf(project.getOptions())),
      voiceScratch(kNumVoiceScratchChannels, controlPeriod) {
    pluginRegistry.setRenamer([](const std::string& uid) { return uid + "_"; });
}

InstrumentBase::~InstrumentBase() = default;

PluginEvents& InstrumentBase::getPluginEvents() const {
    return *project.getEvents();
}

MvnPlugin* InstrumentBase::findModule(std::string_view uid) const {
    return dynamic_cast<MvnPlugin*>(pluginRegistry.find(uid));
}

std::string InstrumentBase::makeUidPrefix() {
    // The counter is not saved, so a loaded state may have used its next values already.
    const auto plugins = pluginRegistry.getValues();
    for (;;) {
        std::string prefix = "_" + std::to_string(++uidCounter) + "_";
        if (std::ranges::none_of(plugins, [&](const auto* plugin) { return plugin->getUid().starts_with(prefix); }))
            return prefix;
    }
}

} // namespace Mvn
