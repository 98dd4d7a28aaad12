/*
 * Enters nine reverb classes in the effect list, each under a string equal to its class name.
 * Entries without options rely on the defaults of `add`; the others set a display name that
 * differs from that string.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/reverbs/animated/AnimatedReverb.h"
#include "effects-library/reverbs/compact/EconomyReverb.h"
#include "effects-library/reverbs/compact/NonLinearReverb.h"
#include "effects-library/reverbs/compact/SpringReverb.h"
#include "effects-library/reverbs/plates/DattorroReverb.h"
#include "effects-library/reverbs/plates/DattorroReverbSimplified.h"
#include "effects-library/reverbs/plates/ModReverb.h"
#include "effects-library/reverbs/stereo/StereoReverb.h"
#include "effects-library/reverbs/stereo/StereoReverbSimplified.h"

namespace Nimb::T7M {

void listReverbEffects(EffectList& list) {
    // The one entry here that asks for idle calls: `AnimatedReverb::idle` hands them on to its
    // pitch and dynamics sections.
    list.add<AnimatedReverb>("AnimatedReverb", {.displayName = "Animated Reverb", .wantsIdle = true});
    list.add<DattorroReverb>("DattorroReverb", {.displayName = "Dattoro Reverb"});
    list.add<DattorroReverbSimplified>("DattorroReverbSimplified", {.displayName = "Dattoro Reverb (no octaves)"});
    list.add<EconomyReverb>("EconomyReverb");
    list.add<ModReverb>("ModReverb");
    list.add<NonLinearReverb>("NonLinearReverb");
    list.add<SpringReverb>("SpringReverb");
    list.add<StereoReverb>("StereoReverb");
    list.add<StereoReverbSimplified>("StereoReverbSimplified");
}

} // namespace Nimb::T7M
