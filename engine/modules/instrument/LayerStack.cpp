/*
 * Makes layers and keeps track of their solos in one of two ways: a pointer to the single solo
 * layer when solo is exclusive, or else a count of soloed layers. isSoloedOut looks at the pointer
 * first.
 */
#include "engine/modules/instrument/LayerStack.h"

namespace Mvn {

Fendrel::PluginPtr<MvnLayer> LayerStack::createPlugin(const std::string&, const std::string& uid) {
    Fendrel::PluginPtr<MvnLayer> layer = MvnLayer::create(instrument, uid);
    layer->start();
    layer->setOwnerInstrument(instrument);
    return layer;
}

void LayerStack::soloChanged(MvnLayer& layer, bool soloed) {
    if (!exclusiveSolo) {
        countSolos(&layer, soloed);
    } else if (!soloed) {
        forget(layer);
    } else if (MvnLayer* previous = soloLayer.exchange(&layer); previous && previous != &layer) {
        previous->setSolo(false);
    }
}

void LayerStack::countSolos(const MvnLayer* changing, bool changingIsSoloed) {
    if (exclusiveSolo)
        return;
    // The changing layer has not stored its new value yet, so it is left out and added by hand:
    // one other solo plus this one gives 2.
    const auto otherSolos =
        std::ranges::count_if(read(), [=](const MvnLayer* each) { return each != changing && each->isSolo(); });
    soloCount = static_cast<int>(otherSolos) + (changingIsSoloed ? 1 : 0);
}

void LayerStack::forget(const MvnPlugin& module) {
    // Clears the pointer only if it still names this module, so a solo set meanwhile on another
    // thread survives.
    if (MvnLayer* solo = soloLayer; solo == &module)
        soloLayer.compare_exchange_strong(solo, nullptr);
}

bool LayerStack::isSoloedOut(const MvnLayer& layer) const {
    if (const MvnLayer* solo = soloLayer)
        return solo != &layer;
    return soloCount != 0 && !layer.isSolo();
}

void LayerStack::fadeOutExclusiveZone(const MvnLayer& layer) {
    for (MvnLayer* other : read()) {
        if (other != &layer && other->getExclusiveZone() == layer.getExclusiveZone())
            other->fadeOutAllVoices();
    }
}

} // namespace Mvn
