/*
 * Passes on the readings of another module as modulation outputs. The reference to that module
 * supplies the number of outputs, their names and their values, each with a fallback for when
 * nothing is bound. A restored state is only read at first, and the module it names is looked up
 * in a later pass.
 */
#include "engine/modulators/routing/MvnQMod.h"

#include "engine/modules/core/MvnQmodSource.h"

namespace Mvn {

class MvnQMod::Voice final : public VoiceOf<MvnQMod, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    float getOutputValue(int index) const override {
        // Asks for the source at each read instead of keeping a pointer, so an unbound module
        // reads as 0.
        const MvnQmodSource* readings = getModule().source.get();
        return readings ? readings->getQmodValue(index) : 0.0f;
    }
};

MvnQMod::MvnQMod(const ModuleContext& context)
    : MvnModulator(context), source(*this, "qmodSourcePlugin", [this] { sourceDropped(); }) {}

void MvnQMod::start() {
    MvnModulator::start();
    source.follow();
}

void MvnQMod::setSource(MvnPlugin* module) {
    // The old source is given up before the new one is bound, also when both are the same module.
    source.forget();
    source.bind(module);
}

// The callback handed to the reference. Links and the selected output are indices into the outputs
// of the source, and mean nothing for the next one.
void MvnQMod::sourceDropped() {
    clearLinks();
    selectedOutput = 0;
}

// The count belongs to the source, so it changes with the binding and is 0 without one.
int MvnQMod::getNumModulationOutputs() const {
    const MvnQmodSource* readings = source.get();
    return readings ? readings->getNumQmodOutputs() : 0;
}

std::string MvnQMod::getDefaultOutputName(int output) const {
    const MvnQmodSource* readings = source.get();
    if (!readings)
        return "none";
    // An index may come from a source with more outputs, so it is checked before the source is
    // asked for a name.
    const bool exists = output >= 0 && output < readings->getNumQmodOutputs();
    return exists ? readings->getQmodName(output) : "*** Invalid QMOD ***";
}

void MvnQMod::getState(mvnjson::value& out) {
    MvnModulator::getState(out);
    source.writeState(out);
}

bool MvnQMod::setState(const mvnjson::value& state) {
    const RestoreScope restoring(*this);
    // Even a state that is refused leaves the source unbound, to be found again after the restore.
    source.readState(state);
    return MvnModulator::setState(state);
}

void MvnQMod::afterStateRestored(int pass) {
    MvnModulator::afterStateRestored(pass);
    // The lookup belongs to this pass alone; the others leave the reference as it stands.
    if (pass == 1)
        source.resolve();
}

std::unique_ptr<Fendrel::IVoiceManager> MvnQMod::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

void MvnQMod::updateLinks(MvnPlugin& rebuilt) {
    MvnModulator::updateLinks(rebuilt);
    // An effect that runs for each note has no one reading.
    const bool isEffect = rebuilt.getPluginInfo().kind == ModuleKind::Effect;
    // The binding is given up only if the rebuilt module is the source itself, is an effect and
    // runs for each note; any other rebuild leaves it in place.
    if (isEffect && rebuilt.isPerVoice() && rebuilt.getUid() == source.getUid())
        source.forget();
}

} // namespace Mvn
