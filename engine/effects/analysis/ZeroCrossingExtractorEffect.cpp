/*
 * Looks only at the first frame of each block and publishes whether the selected channels are
 * above zero there; an empty block keeps the last reading.
 */
#include "engine/effects/analysis/ZeroCrossingExtractorEffect.h"

namespace Mvn {

class ZeroCrossingExtractorEffect::Voice final : public VoiceOf<ZeroCrossingExtractorEffect> {
public:
    using VoiceOf::VoiceOf;

    bool process(float** inputs, float**, int offset, int count) override {
        if (count > 0) {
            const auto [first, second] = getModule().selectChannels(inputs);
            // The sum decides for two channels: 0.3 and -0.5 publish 0. A single channel is added
            // to itself, which keeps its sign.
            const bool isAbove = getModule().getSource() != Source::None && first[offset] + second[offset] > 0.0f;
            getModule().publish(isAbove ? 1.0f : 0.0f);
        }
        return true;
    }
};

ZeroCrossingExtractorEffect::ZeroCrossingExtractorEffect(const ModuleContext& context)
    : AnalyserEffect(context, "ZeroCrossings") {}

std::unique_ptr<Fendrel::IVoiceManager> ZeroCrossingExtractorEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
