#include "effects-library/Catalogue.h"
#include "effects-library/delays/echoes/Delay.h"
#include "effects-library/delays/echoes/DiffuserDelay.h"
#include "effects-library/delays/echoes/FinalDelay.h"
#include "effects-library/delays/echoes/VacuumDelay.h"

namespace Nimb::T7M {

void listDelayEffects(EffectList& list) {
    list.add<Delay>("Delay");
    list.add<DiffuserDelay>("DiffuserDelay", {.displayName = "DiffusorDelay"});
    list.add<DiffusorDelayMKII>("DiffusorDelayMKII");
    list.add<DynamicDelay>("DynamicDelay");
    list.add<FinalDelay>("FinalDelay");
    list.add<VacuumDelay>("VacuumDelay");
}

} // namespace Nimb::T7M
