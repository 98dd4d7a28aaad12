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
#include <optional>
#include <string>

namespace Mvn {

class LayerBase;
class MvnInstrument;
class MvnModulator;
class MvnPlugin;
template <typename Kind>
class MvnPluginRack;
class MvnProject;
class PluginEvents;

/// What the player and the user's settings add to every note. Any thread may read it.
struct Performance {
    static constexpr int kDefaultBendRange = 3;
    static constexpr int kDefaultBendSteps = 64;

    /// In semitones.
    Fendrel::Relaxed<int> bendUp = kDefaultBendRange;
    Fendrel::Relaxed<int> bendDown = kDefaultBendRange;
    Fendrel::Relaxed<float> transpose = 0.0f;
    Fendrel::Relaxed<float> masterFineTune = 0.0f;
    /// The control ticks that a bend takes. Nothing limits it, so it may be 0 or less.
    Fendrel::Relaxed<int> bendSteps = kDefaultBendSteps;

    Fendrel::Relaxed<int> heldNoteCount = 0;
    Fendrel::Relaxed<std::uint32_t> noteOnCount = 0;
};

/// The first base of `MvnInstrument`, so that everything here outlives the modules.
class InstrumentBase {
public:
    /// Held around the deleting of modules. It holds the edit lock, and the outermost one tells the editor to let go of
    /// the modules before and to look them up again after.
    class Removal {
    public:
        explicit Removal(InstrumentBase& owner);
        ~Removal();

    private:
        InstrumentBase& instrument;
        std::optional<EditLock::Edit> edit;
    };

    virtual ~InstrumentBase();
    InstrumentBase(const InstrumentBase&) = delete;
    InstrumentBase& operator=(const InstrumentBase&) = delete;

    /// Every `setOwnerInstrument` and `beforeDelete` of a module calls these, so they must be safe to repeat.
    virtual void registerPlugin(MvnPlugin& module) = 0;
    virtual void unregisterPlugin(MvnPlugin& module) = 0;
    virtual void notifyModuleListChanged(bool forceAsync) = 0;
    /// Adds a copy of one of the instrument's own modules. Null when it cannot.
    virtual MvnPlugin* duplicateModule(MvnPlugin& module) = 0;
    /// A layer's "Solo" is about to change. Any thread.
    virtual void layerSoloChanged(LayerBase& /*layer*/, bool /*soloed*/) {}
    /// Fades out the notes of the other layers in this layer's exclusive zone. Audio thread.
    virtual void fadeOutExclusiveZone(LayerBase& /*layer*/) {}
    /// The instrument's own modulators, which every note links to its voices. Audio thread.
    virtual const MvnPluginRack<MvnModulator>* getGlobalModulators() const { return nullptr; }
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

    Performance performance;
    /// How far into the host's block the first frame lies that is being rendered. Audio thread.
    int framesIntoBlock = 0;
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
    int removalDepth = 0;
    std::int64_t uidCounter = 0;
    Fendrel::TuningScale tuning;
    Fendrel::ModulationLinkPool linkPool;
    Fendrel::IBlockSizeBuffers voiceScratch;
};

} // namespace Mvn
