/*
 * Walks the layers once to render a block and once to tick them. Both walks take their candidates
 * from forEachCandidate, and then shouldRender or needsFullTick decides for each layer, by the
 * product's options and by whether the layer is muted or idle. A layer that misses the full tick
 * still gets an idle one. The tick also records what it found, for others to ask until the next
 * one.
 */
#include "engine/modules/instrument/LayerMixer.h"

#include "engine/base/description/PluginDescription.h"

namespace Mvn {
namespace {

constexpr int kNumChannels = 2;

bool isIdle(const MvnLayer& layer) {
    return !layer.isActive() && !layer.isAlwaysPlaying();
}

} // namespace

LayerMixer::LayerMixer(LayerStack& layerStack, int controlPeriod)
    : layers(layerStack), mixBus(kNumChannels, controlPeriod) {}

void LayerMixer::readLayerRenderingOptions(const Fendrel::PluginDescription& product) {
    layers.setExclusiveSolo(product.getBool("exclusiveLayerSolo", true));
    dontProcessModsOnBypassedLayers = product.getBool("dontProcessModsOnBypassedLayers", false);
    dontProcessModsOnIdleLayers = product.getBool("dontProcessModsOnIdleLayers", false);
    dontRenderBypassedLayers = product.getBool("dontRenderBypassedLayers", true);
    dontRenderIdleLayers = product.getBool("dontRenderIdleLayers", true);
}

/// The layer that has the exclusive solo, or else every layer that is not off.
template <typename Visit>
void LayerMixer::forEachCandidate(Visit visit) const {
    // The solo layer is handed over even when it is off, so the visitors have to test for that
    // themselves. The loop below has done it for the others.
    if (MvnLayer* solo = layers.getSoloLayer())
        return visit(*solo);
    for (MvnLayer* layer : layers.read()) {
        if (!layer->isOff())
            visit(*layer);
    }
}

bool LayerMixer::renderCandidates(float** inputs, float** outputs, int offset, int count) {
    // Layers read at the offset but write their bus from 0. With offset 64 and count 32, samples
    // 64 to 95 of the input fill 0 to 31 of the bus, and mixInto is told the offset for the
    // outputs.
    float* layerInputs[kNumChannels] = {inputs[0] + offset, inputs[1] + offset};
    bool anyRendered = false;
    forEachCandidate([&](MvnLayer& layer) {
        if (!shouldRender(layer))
            return;
        anyRendered = true;
        layer.processBlock(layerInputs, mixBus.getChannels(), 0, count);
        mixBus.markAllWritten();
        if (!layer.isDontMixIntoOutput())
            mixBus.mixInto(kNumChannels, offset, count, outputs);
    });
    return anyRendered;
}

bool LayerMixer::shouldRender(const MvnLayer& layer) const {
    const bool muted = layer.isBypassed() || layers.isSoloedOut(layer);
    return !layer.isOff() && !(dontRenderBypassedLayers && muted) && !(dontRenderIdleLayers && isIdle(layer));
}

void LayerMixer::tickCandidates(bool skipNone) {
    bool anyTicked = false;
    alwaysPlayingLayerTicked = false;
    forEachCandidate([&](MvnLayer& layer) {
        if (!skipNone && !needsFullTick(layer))
            return layer.idleTick();
        layer.controlRateTick();
        anyTicked = true;
        alwaysPlayingLayerTicked |= layer.isAlwaysPlaying();
    });
    noLayerTicked = !anyTicked;
}

bool LayerMixer::mayRest(const MvnLayer& layer) const {
    return (dontProcessModsOnBypassedLayers && layer.isBypassed()) || (dontProcessModsOnIdleLayers && isIdle(layer));
}

bool LayerMixer::needsFullTick(const MvnLayer& layer) const {
    if (&layer == layers.getSoloLayer())
        return !layer.isOff() && !mayRest(layer);
    // Changed parameters force a full tick even on a layer that might rest, but not on one that is
    // soloed out. For the solo layer above they make no difference.
    return !layers.isSoloedOut(layer) && (layer.hasDirtyParameters() || !mayRest(layer));
}

} // namespace Mvn
