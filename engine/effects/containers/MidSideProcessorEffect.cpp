/*
 * Turns left and right into mid and side, runs each through its own chain and turns the results
 * back into stereo before the dry/wet blend. Both steps use the band buffers of the container.
 */
#include "engine/effects/containers/MidSideProcessorEffect.h"

#include "dsp/maths/Shapers.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

// The order has to match `Band`, whose values index the chains and buffers.
constexpr BandInfo kBands[] = {{"Mid", "_MID", "mid"}, {"Side", "_SIDE", "side"}};

} // namespace

class MidSideProcessorEffect::Voice final : public BandVoice {
public:
    using BandVoice::BandVoice;

    bool process(float** inputs, float** outputs, int offset, int count) override {
        float** const mid = getBandBuffers(kMid);
        float** const side = getBandBuffers(kSide);
        for (int i = 0; i < count; ++i) {
            const float left = inputs[0][offset + i];
            const float right = inputs[1][offset + i];
            // Left 1 and right 0.5 give mid 0.75 and side 0.25, and below 0.75 + 0.25 and 0.75 -
            // 0.25 restore them. Both channels of a chain get the same signal.
            mid[0][i] = mid[1][i] = (left + right) * 0.5f;
            side[0][i] = side[1][i] = (left - right) * 0.5f;
        }

        runBand(kMid, count, inputs, offset);
        runBand(kSide, count, inputs, offset);

        const float mix = getVoiceParameter(kDryWet);
        mapStereo(inputs, outputs, offset, count, [=, i = 0](Stereo dry) mutable {
            const Stereo wet(mid[0][i] + side[0][i], mid[0][i] - side[0][i]);
            ++i;
            return blend(dry, wet, mix);
        });
        return true;
    }
};

MidSideProcessorEffect::MidSideProcessorEffect(const ModuleContext& context) : BandContainer(context, kBands) {}

std::unique_ptr<Fendrel::IVoiceManager> MidSideProcessorEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
