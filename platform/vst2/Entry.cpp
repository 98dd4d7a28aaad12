#include "platform/vst2/Entry.h"

AEffect* enterPlugin(audioMasterCallback host, EffectFactory* create) noexcept {
    try {
        if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* const effect = create(host);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}
