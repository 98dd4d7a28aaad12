#pragma once

// The instrument's racks, and the edits that add, copy and delete their modules. Any thread may walk the racks; the
// edits belong to the GUI thread and take the edit lock themselves.

#include "engine/modules/instrument/LayerStack.h"
#include "engine/modules/racks/Stacks.h"

#include <atomic>

namespace Mvn {

class ModuleGraph {
public:
    explicit ModuleGraph(InstrumentBase& owner);

    /// Visits the modules of the given racks, one rack after the other. It does not allocate, and `visit` must not
    /// edit those racks.
    template <typename Visit, typename... Racks>
    static void forEachIn(Visit visit, const Racks&... racks) {
        (racks.forEach([&](MvnPlugin& module) { visit(module); }), ...);
    }

    template <typename Visit>
    void forEachModule(Visit visit) const {
        forEachIn(visit, layers, fxs, mods, midiPlayers, utilities);
    }

    /// For winding down: a modulator lets go of its targets before they stop.
    template <typename Visit>
    void forEachModuleModulatorsFirst(Visit visit) const {
        forEachIn(visit, mods, layers, fxs, midiPlayers, utilities);
    }

    /// Makes a module that is ready to play, in the rack of that kind. Null for an unknown type, and for a kind that
    /// has no rack here.
    MvnPlugin* add(ModuleKind kind, const std::string& typeId, const std::string& uid);
    MvnLayer* addLayer(const std::string& uid);
    /// Adds an unsealed copy with fresh uids.
    MvnPlugin* duplicate(MvnPlugin& original);

    /// Deletes a module at any depth, after its owners and then the hub have heard of it.
    void removeModuleByUid(std::string uid);
    /// Takes a module out of its rack here, for the caller to delete. Any other uid is ignored.
    void detachModule(const std::string& uid);
    void deleteAll();

    /// Keep `fxBusList`. Both are safe to repeat.
    void registerPlugin(MvnPlugin& module);
    void unregisterPlugin(MvnPlugin& module);

    /// Keeps the control-rate tick away from all modules but the layers.
    void setLoading(bool loading);
    /// Makes room for the links that the modulators have counted while they were read.
    void growLinkPool();

    LayerStack layers;
    EffectsStack fxs;
    ModulatorsStack mods;
    MvnMidiPlayersStack midiPlayers;
    MvnUtilitiesStack utilities;
    /// The FX buses, wherever they live.
    Fendrel::PublishedPointer<const std::vector<MvnPlugin*>> fxBusList;
    /// While it holds, `fxBusList` is empty, and the block needs no reader of it.
    std::atomic<bool> noFxBuses{true};

private:
    template <typename Rack>
    MvnPlugin* addTo(Rack& rack, const std::string& typeId, const std::string& uid, bool notifyStructure);
    MvnPlugin* detachFromRacks(const std::string& uid);
    bool isListedBus(const MvnPlugin& module) const;
    void growLinkPoolTo(std::int64_t numLinks);

    InstrumentBase& instrument;
};

} // namespace Mvn
