#include "effects-library/Catalogue.h"
#include "effects-library/reverbs/animated/AnimatedReverb.h"
#include "effects-library/reverbs/stereo/StereoReverb.h"
#include "effects-library/reverbs/stereo/StereoReverbSimplified.h"

namespace Nimb::T7M {

void listReverbEffects(EffectList& list) {
    list.add<AnimatedReverb>("AnimatedReverb", {.displayName = "Animated Reverb", .wantsIdle = true});
    list.add<StereoReverb>("StereoReverb");
    list.add<StereoReverbSimplified>("StereoReverbSimplified");
}

} // namespace Nimb::T7M
