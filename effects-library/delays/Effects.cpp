/*
 * Adds the delay effects to the caller's list, each as a class paired with a name.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/delays/dj/DJDelay.h"
#include "effects-library/delays/echoes/Delay.h"
#include "effects-library/delays/echoes/DiffuserDelay.h"
#include "effects-library/delays/echoes/FinalDelay.h"
#include "effects-library/delays/echoes/VacuumDelay.h"
#include "effects-library/delays/taps/FilterTapDelay.h"
#include "effects-library/delays/taps/MultiTapDelay.h"
#include "effects-library/delays/taps/TapeDelay.h"

namespace Nimb::T7M {

void listDelayEffects(EffectList& list) {
    list.add<Delay>("Delay");
    // The one entry whose `displayName` is set apart from its listed name.
    list.add<DiffuserDelay>("DiffuserDelay", {.displayName = "DiffusorDelay"});
    list.add<DiffusorDelayMKII>("DiffusorDelayMKII");
    list.add<DJDelay>("DJDelay");
    // No header above is named after this class or `DiffusorDelayMKII`; both come in through one
    // that is named after something else.
    list.add<DynamicDelay>("DynamicDelay");
    list.add<FilterTapDelay>("FilterTapDelay");
    list.add<FinalDelay>("FinalDelay");
    list.add<MultiTapDelay, true>("MultiTapDelay");
    list.add<TapeDelay, true>("TapeDelay");
    list.add<VacuumDelay>("VacuumDelay");
}

} // namespace Nimb::T7M
