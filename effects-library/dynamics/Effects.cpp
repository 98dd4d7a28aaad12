/*
 * Fills the caller's list with the dynamics effects, pairing each class with a text name. The
 * compiler checks the class but not the string, so a misspelt name still builds. A new effect
 * needs both its include and its own add line in this function.
 */
#include "effects-library/Catalogue.h"
#include "effects-library/dynamics/Compressor.h"
#include "effects-library/dynamics/DeEsser.h"
#include "effects-library/dynamics/Dyn3Compressor.h"
#include "effects-library/dynamics/Expander.h"
#include "effects-library/dynamics/Gate.h"
#include "effects-library/dynamics/Maximizer.h"
#include "effects-library/dynamics/NoiseGate.h"
#include "effects-library/dynamics/Pumper.h"
#include "effects-library/dynamics/SafetyLimiter.h"
#include "effects-library/dynamics/Transient.h"

namespace Nimb::T7M {

void listDynamicsEffects(EffectList& list) {
    list.add<Compressor>("Compressor");
    list.add<DeEsser>("DeEsser");
    list.add<Dyn3Compressor>("Dyn3Compressor");
    list.add<Expander>("Expander");
    list.add<Gate>("Gate");
    list.add<Maximizer>("Maximizer");
    list.add<NoiseGate>("NoiseGate");
    list.add<Pumper>("Pumper");
    list.add<SafetyLimiter>("SafetyLimiter");
    list.add<Transient>("Transient");
}

} // namespace Nimb::T7M
