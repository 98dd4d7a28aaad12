#include "engine/effects/dynamics/CompressorEffect.h"

#include "dsp/maths/Shapers.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {

using namespace Fendrel::Dsp;

class CompressorEffect::Voice final : public DetectorVoice {
public:
    using DetectorVoice::DetectorVoice;

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float* gain = computeGains(inputs, offset, count);
        const float mix = getVoiceParameter(kDryWet);
        mapStereo(inputs, outputs, offset, count, [&](Stereo dry) { return blend(dry, dry * *gain++, mix); });
        return true;
    }
};

std::unique_ptr<Fendrel::IVoiceManager> CompressorEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
