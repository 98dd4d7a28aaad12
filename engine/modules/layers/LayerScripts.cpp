/*
 * Exposes a layer to scripts by forwarding to its getters and setters, with "enabled" as the
 * inverse of the layer's off state.
 */
#include "engine/modules/layers/LayerScripts.h"

#include "engine/modules/layers/MvnLayer.h"
#include "engine/script/Class.h"

namespace Mvn {

void bindLayerScriptApi(mvnbind::Context& context) {
    mvnbind::Class<MvnLayer>(context)
        .base<MvnPlugin>()
        .property("polyphony", &MvnLayer::getPolyphony,
                  [](MvnLayer& layer, int count) {
                      // The lower bound is applied last and wins: with a maximum of 32, a count of
                      // 100 becomes 32 and -5 becomes 1.
                      layer.setPolyphony(std::max(std::min(count, layer.getMaxPolyphony()), 1));
                  })
        .property("exclusiveZone", &MvnLayer::getExclusiveZone, &MvnLayer::setExclusiveZone)
        .property("layerEnvelope", &MvnLayer::getMainEnvelope)
        .property(
            "enabled", [](MvnLayer& layer) { return !layer.isOff(); },
            [](MvnLayer& layer, bool enabled) { layer.setOff(!enabled); })
        .method("getModuleByName", &MvnLayer::getModuleByName);
}

} // namespace Mvn
