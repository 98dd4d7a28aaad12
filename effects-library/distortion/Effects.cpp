/*
 * Adds the distortion effects to a list that the caller owns, pairing each class with a text name.
 * It keeps no state of its own, and the entries do not refer to one another.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/distortion/drives/AmpSimulator.h"
#include "effects-library/distortion/drives/Decimator.h"
#include "effects-library/distortion/drives/DiodeClip.h"
#include "effects-library/distortion/drives/Distortion.h"
#include "effects-library/distortion/drives/FuzzWah.h"
#include "effects-library/distortion/drives/TubeDrive.h"
#include "effects-library/distortion/lofi/DigitalDistortion.h"
#include "effects-library/distortion/lofi/VolumeMods.h"
#include "effects-library/distortion/lofi/ZudizorMKII.h"
#include "effects-library/distortion/lofi/profiled/ProfiledDistortion.h"
#include "effects-library/distortion/lofi/profiled/ProfiledEQ.h"
#include "effects-library/distortion/lofi/vinyl/Vinyl.h"
#include "effects-library/distortion/lofi/vinyl/VinylNoise.h"
#include "effects-library/distortion/voices/TalkBox.h"
#include "effects-library/distortion/voices/Vocoder.h"

namespace Nimb::T7M {

void listDistortionEffects(EffectList& list) {
    // The class is checked by the compiler but the string is not: renaming a class leaves its text
    // name as it was, and a mistyped name still builds. Here each string repeats its class name,
    // and the entries run alphabetically.
    list.add<AmpSimulator>("AmpSimulator");
    list.add<Decimator>("Decimator");
    list.add<DigitalDistortion>("DigitalDistortion");
    list.add<DiodeClip>("DiodeClip");
    list.add<Distortion>("Distortion");
    list.add<FuzzWah>("FuzzWah");
    list.add<ProfiledDistortion>("ProfiledDistortion");
    list.add<ProfiledEQ>("ProfiledEQ");
    list.add<TalkBox>("TalkBox");
    list.add<TubeDrive>("TubeDrive");
    list.add<Vinyl>("Vinyl");
    list.add<VinylNoise>("VinylNoise");
    list.add<Vocoder>("Vocoder");
    list.add<VolumeMods>("VolumeMods");
    // The one entry here that passes options along with its name.
    list.add<ZudizorMKII>("ZudizorMKII", {.wantsIdle = true});
}

} // namespace Nimb::T7M
