/*
 * Tells the plugin factory which class stands behind each modulator id. One call to
 * registerModulators makes all the registrations, and no state is kept here.
 */
#include "engine/modulators/Modulators.h"

#include "engine/modulators/envelopes/MvnADSR.h"
#include "engine/modulators/envelopes/MvnExtendedEnvelope.h"
#include "engine/modulators/envelopes/MvnRamp.h"
#include "engine/modulators/free-draw/MvnFreedrawCurve.h"
#include "engine/modulators/lfos/ChaoticLfos.h"
#include "engine/modulators/lfos/MvnLFO.h"
#include "engine/modulators/lfos/MvnLFOExt.h"
#include "engine/modulators/macros/MvnMacroControl.h"
#include "engine/modulators/macros/MvnSnapshotModulator.h"
#include "engine/modulators/maths/MvnCurveInterpolator.h"
#include "engine/modulators/maths/MvnSmoother.h"
#include "engine/modulators/maths/MvnValuePulse.h"
#include "engine/modulators/midi/MidiValues.h"
#include "engine/modulators/midi/MvnNoteCount.h"
#include "engine/modulators/routing/MvnBitwiseOperator.h"
#include "engine/modulators/routing/MvnDiscreteValueMapper.h"
#include "engine/modulators/routing/MvnQMod.h"
#include "engine/modulators/routing/MvnValueSelector.h"
#include "engine/modulators/utilities/MvnModulationMatrixSlot.h"
#include "engine/modulators/utilities/MvnPanelPresetControl.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

// Nothing ties an id to its class name: MvnLFOExt goes by lLFX, and MvnSmoother by @SMO. Renaming
// a class therefore leaves its id as it is, while a mistyped id still compiles. A further module
// needs the header of its class among the includes and a line of its own here.
void registerModulators(PluginFactory& factory) {
    factory.registerType<MvnADSR>("@ADSR");
    factory.registerType<MvnExtendedEnvelope>("@ADSRxt");
    factory.registerType<MvnFreedrawCurve>("lFreeDrawStepper");
    factory.registerType<MvnLFO>("lLFO");
    factory.registerType<MvnLFOExt>("lLFX");
    // These two ids have no prefix like those around them, so an id has to be looked up here and
    // cannot be worked out from a pattern.
    factory.registerType<MvnLorenzLFO>("LorenzLfo");
    factory.registerType<MvnRosslerLFO>("RosslerLfo");
    factory.registerType<MvnRamp>("@Ramp");

    // The first two ids differ by a single letter. In MIDI, channel aftertouch is one pressure for
    // the whole channel, and polyphonic pressure is one for each key, so the two are not
    // interchangeable.
    factory.registerType<MvnAftertouch>("nAft");
    factory.registerType<MvnPolyPressure>("nPAft");
    factory.registerType<MvnMidiCC>("nCC");
    factory.registerType<MvnNoteVelocity>("nVel");
    factory.registerType<MvnNoteOffVelocity>("nOffVel");
    factory.registerType<MvnNoteCount>("nCnt");

    factory.registerType<MvnMacroControl>("lMAC");
    factory.registerType<MvnSnapshotModulator>("lSNAP");
    factory.registerType<MvnCurveInterpolator>("lInterp");
    factory.registerType<MvnSmoother>("@SMO");
    factory.registerType<MvnValuePulse>("nVPulse");
    factory.registerType<MvnBitwiseOperator>("nBitOperator");
    factory.registerType<MvnDiscreteValueMapper>("nValueMapper");
    factory.registerType<MvnValueSelector>("nVSelector");
    factory.registerType<MvnQMod>("nQMod");

    factory.registerType<MvnModulationMatrixSlot>("@ModMatrixSlot");
    factory.registerType<MvnPanelPresetControl>("lppres");
}

} // namespace Mvn
