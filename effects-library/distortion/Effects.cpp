#include "effects-library/Catalogue.h"
#include "effects-library/distortion/drives/Distortion.h"
#include "effects-library/distortion/drives/TubeDrive.h"

namespace Nimb::T7M {

void listDistortionEffects(EffectList& list) {
    list.add<Distortion>("Distortion");
    list.add<TubeDrive>("TubeDrive");
}

} // namespace Nimb::T7M
