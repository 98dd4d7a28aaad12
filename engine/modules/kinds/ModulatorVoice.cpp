/*
 * Ties the life of a voice to its role as a modulation source. Bypassing the module switches the
 * source off, each control tick computes a new output after the voice's own modulation, and
 * `connect` turns a stored link into a run-time one.
 */
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

ModulatorVoice::ModulatorVoice(MvnModulator& owningModule)
    : MvnVoice(owningModule), ModulationSource(owningModule.getOwnerInstrument().getLinkPool()) {}

void ModulatorVoice::start() {
    setSourceActive(!getModule().isBypassed());
    MvnVoice::start();
}

void ModulatorVoice::controlRateTick() {
    MvnVoice::controlRateTick();
    // Freezing skips just the computation, so `output` keeps its last value while the voice's
    // incoming modulation goes on.
    if (!isOn(getVoiceParameter(MvnModulator::kFreeze)))
        sourceHook();
}

void ModulatorVoice::setBypassed(bool bypassed) {
    MvnVoice::setBypassed(bypassed);
    setSourceActive(!bypassed);
}

void ModulatorVoice::detachFromOwner() {
    // Named in full because the plain name means the incoming links in this class; these are the
    // outgoing ones.
    ModulationSource::removeAllLinks();
    MvnVoice::detachFromOwner();
}

float ModulatorVoice::getDepth() const {
    return getModulator().depthAt(getVoiceParameter(MvnModulator::kModAmount));
}

void ModulatorVoice::connect(int index, MvnPlugin& target, MvnVoice* targetVoice) {
    const Fendrel::ModulationLinksModel& links = getModulator().getLinks();
    const int parameter = links.getLinkTargetParameter(index);
    if (parameter < 0 || parameter >= target.getNumParameters())
        return;

    Fendrel::ModulationTarget* end = target.getBypassModulationProcessor(parameter);
    if (!end)
        end = targetVoice;
    // A target that outlasts the notes would otherwise gain one more link with each of them.
    if (end && !end->hasLink(*this, *links.getLink(index)))
        Fendrel::ModulationLink::create(*this, *end, links, index);
}

} // namespace Mvn
