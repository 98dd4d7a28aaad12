#pragma once

// The instrument as its modules see it: what they share, and the few things that they ask of it. It belongs to the GUI
// thread, except where a member says otherwise.

#include "engine/base/modulation/Modulation.h"
#include "engine/base/music/TuningScale.h"
#include "engine/base/plugin/BlockSizeBuffers.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/modules/core/EditLock.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Mvn {

class MvnInstrument;
class MvnPlugin;
class MvnProject;
class PluginEvents;

/// The first base of `MvnInstrument`, so that everything here outlives the modules.
class InstrumentBase {
public:
    virtual ~InstrumentBase();
    InstrumentBase(const InstrumentBase&) = delete;
    InstrumentBase& operator=(const InstrumentBase&) = delete;

    /// Every `setOwnerInstrument` and `beforeDelete` of a module calls these, so they must be safe to repeat.
    virtual void registerPlugin(MvnPlugin& module) = 0;
    virtual void unregisterPlugin(MvnPlugin& module) = 0;
    virtual void notifyModuleListChanged(bool forceAsync) = 0;
    /// Adds a copy of one of the instrument's own modules. Null when it cannot.
    virtual MvnPlugin* duplicateModule(MvnPlugin& module) = 0;
    /// For code that needs the whole instrument. Null where modules run without one.
    virtual MvnInstrument* asInstrument() { return nullptr; }

    MvnProject& getProject() const { return project; }
    PluginEvents& getPluginEvents() const;
    EditLock& getEditLock() { return editLock; }

    /// Frames from one control tick to the next, at least 1. No module is asked to render more at once. Any thread.
    int getControlPeriod() const { return controlPeriod; }

    /// Every module of the instrument, at any depth, by uid. A uid that is taken gets underscores until it is free.
    Fendrel::PluginRegistry& getPluginRegistry() { return pluginRegistry; }
    /// Null when no module has that uid.
    MvnPlugin* findModule(std::string_view uid) const;
    /// "_1_", "_2_" and so on: a prefix that no uid begins with.
    std::string makeUidPrefix();

    // The audio thread uses these. Others change them under the edit lock.

    Fendrel::TuningScale& getTuning() { return tuning; }
    Fendrel::ModulationLinkPool& getLinkPool() { return linkPool; }
    /// Four channels of one control period, in which layer voices mix their sub-voices.
    Fendrel::IBlockSizeBuffers& getVoiceScratch() { return voiceScratch; }

    /// True while the instrument reads a state.
    std::atomic<bool> stateBeingSet{false};
    /// True while a template loads whose samples and impulses a preset is about to replace.
    bool ignoringSampleLoads = false;
    /// The links that modulators have found in the state being read, for sizing the link pool.
    std::int64_t linkCounter = 0;

protected:
    /// The project has its options by now, and a hub.
    explicit InstrumentBase(MvnProject& loadedProject);

private:
    MvnProject& project;
    const int controlPeriod;
    Fendrel::PluginRegistry pluginRegistry;
    EditLock editLock;
    std::int64_t uidCounter = 0;
    Fendrel::TuningScale tuning;
    Fendrel::ModulationLinkPool linkPool;
    Fendrel::IBlockSizeBuffers voiceScratch;
};

} // namespace Mvn
