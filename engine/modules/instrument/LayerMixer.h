#pragma once

// Decides which layers are worth rendering and ticking, and sums those that play. Audio thread, or under the edit lock.

#include "engine/base/plugin/BlockSizeBuffers.h"
#include "engine/base/threads/Relaxed.h"
#include "engine/modules/instrument/LayerStack.h"

namespace Fendrel {
class PluginDescription;
}

namespace Mvn {

class LayerMixer {
public:
    LayerMixer(LayerStack& layerStack, int controlPeriod);

    void readLayerRenderingOptions(const Fendrel::PluginDescription& product);

    /// Adds the layers to the outputs. False when none was rendered.
    bool render(float** inputs, float** outputs, int offset, int count) {
        return hasCandidates() && renderCandidates(inputs, outputs, offset, count);
    }

    /// With `skipNone`, the layers that are muted or idle get the full tick as well.
    void tick(bool skipNone) {
        if (hasCandidates())
            return tickCandidates(skipNone);
        alwaysPlayingLayerTicked = false;
        noLayerTicked = true;
    }

    /// What the last tick found. The first may be asked on any thread.
    bool noLayerWasTicked() const { return noLayerTicked; }
    bool alwaysPlayingLayerWasTicked() const { return alwaysPlayingLayerTicked; }
    void forgetLastTick() { noLayerTicked = false; }

private:
    /// Most products have no layers, and then a block needs no walk of them.
    bool hasCandidates() const { return layers.getSoloLayer() || !layers.surelyEmpty(); }
    bool renderCandidates(float** inputs, float** outputs, int offset, int count);
    void tickCandidates(bool skipNone);
    template <typename Visit>
    void forEachCandidate(Visit visit) const;
    bool shouldRender(const MvnLayer& layer) const;
    bool mayRest(const MvnLayer& layer) const;
    bool needsFullTick(const MvnLayer& layer) const;

    LayerStack& layers;
    Fendrel::IBlockSizeBuffers mixBus;

    bool dontProcessModsOnBypassedLayers = false;
    bool dontProcessModsOnIdleLayers = false;
    bool dontRenderBypassedLayers = true;
    bool dontRenderIdleLayers = true;

    Fendrel::Relaxed<bool> noLayerTicked = false;
    bool alwaysPlayingLayerTicked = false;
};

} // namespace Mvn
