#pragma once

// The instrument's rack of layers, and what the layers have between them: solo and the exclusive zones. Threads are as
// for every rack. A layer is deleted only under the edit lock, so the solo layer can be used without a reader count.

#include "engine/modules/layers/MvnLayer.h"
#include "engine/modules/racks/InternalPluginRack.h"

namespace Mvn {

class LayerStack final : public Fendrel::InternalPluginRack<MvnLayer> {
public:
    using InternalPluginRack::InternalPluginRack;

    /// Any type id makes a layer.
    Fendrel::PluginPtr<MvnLayer> createPlugin(const std::string& typeId, const std::string& uid) override;

    /// With exclusive solo, soloing a layer ends the solo of the one before.
    void setExclusiveSolo(bool exclusive) { exclusiveSolo = exclusive; }
    /// Comes before the layer stores its new value. Any thread; it never waits.
    void soloChanged(MvnLayer& layer, bool soloed);
    /// After layers have come or gone.
    void recountSolos() { countSolos(nullptr, false); }
    /// The module is about to be deleted.
    void forget(const MvnPlugin& module);

    /// The one layer that plays under exclusive solo, or null.
    MvnLayer* getSoloLayer() const { return soloLayer; }
    /// Whether the solo of another layer silences this one.
    bool isSoloedOut(const MvnLayer& layer) const;

    /// Audio thread.
    void fadeOutExclusiveZone(const MvnLayer& layer);

private:
    void countSolos(const MvnLayer* changing, bool changingIsSoloed);

    std::atomic<bool> exclusiveSolo{true};
    std::atomic<MvnLayer*> soloLayer{nullptr};
    /// Without exclusive solo.
    std::atomic<int> soloCount{0};
};

} // namespace Mvn
