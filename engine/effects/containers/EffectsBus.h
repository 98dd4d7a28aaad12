#pragma once

// A chain that serves as a send bus: it runs its effects in series over an input of its own, and adds the result to the
// signal that passes. Threads are as for `MvnPlugin`.

#include "engine/effects/containers/ParallelEffectChain.h"

namespace Mvn {

class EffectsBus final : public ParallelEffectChain {
public:
    explicit EffectsBus(const ModuleContext& context);

    /// A bus is never per-voice.
    void applyProcessingLevel(int level) override;

    /// Clears the input.
    void prepareBlock(float** inputs, float** outputs, int offset, int count) override;
    /// What is to be sent is added here, from frame 0, between `prepareBlock` and the bus's turn. Audio thread.
    Fendrel::IBlockSizeBuffers& getInput() { return input; }

private:
    class BusVoice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    Fendrel::IBlockSizeBuffers input;
};

} // namespace Mvn
