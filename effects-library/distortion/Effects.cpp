#include "effects-library/Catalogue.h"
#include "effects-library/distortion/drives/Distortion.h"
#include "effects-library/distortion/drives/TubeDrive.h"
#include "effects-library/distortion/lofi/DigitalDistortion.h"
#include "effects-library/distortion/lofi/VolumeMods.h"
#include "effects-library/distortion/lofi/ZudizorMKII.h"
#include "effects-library/distortion/lofi/profiled/ProfiledDistortion.h"
#include "effects-library/distortion/lofi/profiled/ProfiledEQ.h"
#include "effects-library/distortion/lofi/vinyl/Vinyl.h"
#include "effects-library/distortion/lofi/vinyl/VinylNoise.h"

namespace Nimb::T7M {

void listDistortionEffects(EffectList& list) {
    list.add<Distortion>("Distortion");
    list.add<TubeDrive>("TubeDrive");
    list.add<DigitalDistortion>("DigitalDistortion");
    list.add<ProfiledDistortion>("ProfiledDistortion");
    list.add<ProfiledEQ>("ProfiledEQ");
    list.add<Vinyl>("Vinyl");
    list.add<VinylNoise>("VinylNoise");
    list.add<VolumeMods>("VolumeMods");
    list.add<ZudizorMKII>("ZudizorMKII", {.wantsIdle = true});
}

} // namespace Nimb::T7M
