/*
 * Runs the chain in series over the bus's own input buffers and adds the result to the passing
 * signal. Senders fill the input after `prepareBlock`, and the voice empties it again once it has
 * been mixed.
 */
#include "engine/effects/containers/EffectsBus.h"

#include "engine/effects/containers/ChainVoice.h"

namespace Mvn {

class EffectsBus::BusVoice final : public ChainVoice {
public:
    explicit BusVoice(EffectsBus& bus) : ChainVoice(bus), input(bus.input) {}

    bool process(float**, float** outputs, int offset, int count) override {
        // Works in place from frame 0, where senders write. `offset` applies only to the output.
        ChainVoice::process(input.getChannels(), input.getChannels(), 0, count);
        input.markAllWritten();
        input.mixInto(kNumChannels, offset, count, outputs);
        // Inside a layer or a feedback loop this can run again before the next `prepareBlock`.
        input.clearAll(count);
        return true;
    }

private:
    Routing getRouting() const override { return Routing::Serial; }

    Fendrel::IBlockSizeBuffers& input;
};

EffectsBus::EffectsBus(const ModuleContext& context)
    : ParallelEffectChain(context), input(kNumChannels, context.instrument.getControlPeriod()) {}

void EffectsBus::applyProcessingLevel(int level) {
    // One input serves the whole bus, so a request for the per-voice level becomes global.
    ParallelEffectChain::applyProcessingLevel(level == kPerVoiceLevel ? kGlobalLevel : level);
}

void EffectsBus::prepareBlock(float**, float**, int, int count) {
    input.markAllWritten();
    input.clearAll(count);
}

std::unique_ptr<Fendrel::IVoiceManager> EffectsBus::createVoiceManager() {
    return makeVoices<BusVoice>(*this);
}

} // namespace Mvn
