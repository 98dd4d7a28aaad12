#pragma once

// An oscillator without sound that every layer owns. Each note has a voice of it, whose "Pitch", "Tune" and "Pitch
// Shift" move all the oscillators of that note together. Threads are as for `MvnPlugin`.

#include "engine/modules/kinds/MvnOsc.h"

namespace Mvn {

class MvnLayer;

class LayerGlobalOscParameters final : public MvnOsc {
public:
    explicit LayerGlobalOscParameters(MvnLayer& owningLayer);

    void start() override;
    bool processBlock(float** inputs, float** outputs, int offset, int count) override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const MvnLayer& layer;
};

} // namespace Mvn
