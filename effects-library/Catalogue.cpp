#include "effects-library/Catalogue.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

EffectList listAllEffects() {
    EffectList list;
    listDynamicsEffects(list);
    listEqEffects(list);
    listReverbEffects(list);
    listDelayEffects(list);
    listModulationEffects(list);
    listDistortionEffects(list);
    listPitchEffects(list);
    return list;
}

} // namespace

std::span<const CatalogueEntry> effectCatalogue() {
    static const EffectList list = listAllEffects();
    return list.entries;
}

const CatalogueEntry* findEffect(std::string_view typeId) {
    const auto entries = effectCatalogue();
    const auto found = std::ranges::find(entries, typeId, &CatalogueEntry::typeId);
    return found != entries.end() ? &*found : nullptr;
}

} // namespace Nimb::T7M
