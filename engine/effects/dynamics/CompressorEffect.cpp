/*
 * Scales each frame by the gain and make-up that the shared detector voice works out for the whole
 * block beforehand, then blends the result with the dry input.
 */
#include "engine/effects/dynamics/CompressorEffect.h"

#include "dsp/maths/Shapers.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {

using namespace Fendrel::Dsp;

class CompressorEffect::Voice final : public DetectorVoice {
public:
    using DetectorVoice::DetectorVoice;

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // Both arrays hold one entry per frame, and the lambda steps through them once per call,
        // in frame order.
        const BlockGains gains = computeGains(inputs, offset, count);
        const float* gain = gains.law;
        const float* makeup = gains.makeup;
        const float mix = getVoiceParameter(kDryWet);
        // The gain takes the sample first and the make-up the product.
        mapStereo(inputs, outputs, offset, count,
                  [&](Stereo dry) { return blend(dry, *gain++ * dry * *makeup++, mix); });
        return true;
    }
};

std::unique_ptr<Fendrel::IVoiceManager> CompressorEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
