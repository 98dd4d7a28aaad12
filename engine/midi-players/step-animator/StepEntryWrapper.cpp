/*
 * Presents one step of an animator as a module, so that the step's values become parameters that
 * can be set and linked. Each value exists twice: the parameter holds it plain, and the step holds
 * what is played, which the voice writes with modulation included. takeValuesFromStep copies from
 * the step to the parameters, setStepValue writes both, and getPlainStep reads the parameters back
 * for saving. The step is looked up by index at each use, since the animator's list can change.
 */
#include "engine/midi-players/step-animator/StepEntryWrapper.h"

#include "engine/midi-players/step-animator/MidiStepAnimator.h"
#include "engine/modules/kinds/MvnUtility.h"

namespace Mvn::StepAnimator {
namespace {

constexpr MvnPluginInfo kInfo{
    .typeId = "@StepAnimatorStepEntry", .displayName = "StepAnimatorStepEntry", .flags = flagWord(ModuleFlag::Global)};

// The position is the value's index in StepEntry, so the order must match.
constexpr const char* kValueNames[StepEntry::kFirstQmod] = {"Arp Type",     "Duration",  "Length",  "Note Type",
                                                            "Stutter Rate", "Transpose", "Velocity"};

} // namespace

class StepEntryWrapper::Voice final : public VoiceOf<StepEntryWrapper, UtilityVoice> {
public:
    explicit Voice(StepEntryWrapper& wrapper) : VoiceOf(wrapper) { wrapper.onlyVoice = this; }

    ~Voice() override {
        // A newer voice may have registered itself before this one goes, and must then stay
        // registered.
        if (getModule().onlyVoice == this)
            getModule().onlyVoice = nullptr;
    }

    void handleParameterChange(int index, float value) override {
        // The list may have become shorter than this module's index; the change is then dropped.
        if (StepEntry* step = getModule().findStep())
            step->setValue(index - kFirstValue, value);
    }

    /// A script or a load may have written the step under a modulation that stands still.
    void controlRateTick() override {
        VoiceOf::controlRateTick();
        for (int index = kFirstValue; hasParameter(index); ++index) {
            if (isModulated(index))
                handleParameterChange(index, getVoiceParameter(index));
        }
    }
};

Fendrel::PluginPtr<StepEntryWrapper> StepEntryWrapper::create(MidiStepAnimator& animator, int stepIndex,
                                                              std::string uid) {
    Fendrel::PluginPtr<StepEntryWrapper> wrapper(new StepEntryWrapper(animator, stepIndex, std::move(uid)));
    wrapper->start();
    wrapper->setOwnerLayer(animator.getOwnerLayer());
    wrapper->applyProcessingLevel(kGlobalLevel);
    // The values go in before the voices are made, so that these start from the step's values and
    // not from the defaults.
    wrapper->takeValuesFromStep();
    wrapper->rebuildVoices({.notify = false, .startGlobal = true});
    return wrapper;
}

// The step has to exist already, as its number of values is read here and fixes the parameters for
// the module's whole life.
StepEntryWrapper::StepEntryWrapper(MidiStepAnimator& owningAnimator, int index, std::string uid)
    : MvnPlugin({owningAnimator.getOwnerInstrument(), kInfo, std::move(uid)}), animator(owningAnimator),
      stepIndex(index), numValues(findStep()->getNumValues()) {
    for (int value = 0; value < StepEntry::kFirstQmod; ++value)
        addParameters({{.name = kValueNames[value],
                        .text = std::bind_front(StepEntry::getValueText, static_cast<StepEntry::Value>(value))}});
    // Qmod values follow the fixed ones, up to the limit on parameters. A step may hold more
    // values than there are parameters.
    for (int output = 0; kFirstQmod + output < std::min(kFirstValue + numValues, kMaxParameters); ++output)
        addParameters(
            {{.text = [this, output](float value) { return animator.getQmods().getValueText(output, value); }}});
}

std::string StepEntryWrapper::getParameterName(int index) const {
    if (!isQmod(index))
        return MvnPlugin::getParameterName(index);
    const StepperQmodEntry* const entry = animator.getQmods().find(index - kFirstQmod);
    // The animator's list of qmods can be shorter than it was when this module was made.
    return entry ? entry->name : "*** Invalid QMOD ***";
}

float StepEntryWrapper::getParameterDefaultValue(int index) const {
    return isQmod(index) ? animator.getQmodValue(index - kFirstQmod) : MvnPlugin::getParameterDefaultValue(index);
}

void StepEntryWrapper::setParameter(int index, float value) {
    MvnPlugin::setParameter(index, value);
    // Set after the value is stored, so that a tick which sees the flag finds the new value.
    wasWritten = true;
}

void StepEntryWrapper::controlRateTick() {
    const bool isLinked = onlyVoice && onlyVoice->hasIncomingLinks();
    // A step with no links and no new value skips its tick. The flag is cleared before the work,
    // so a write that arrives meanwhile is taken by the next tick.
    if (isLinked || (wasWritten && wasWritten.exchange(false)))
        MvnPlugin::controlRateTick();
}

StepEntry* StepEntryWrapper::findStep() const {
    return animator.findStep(stepIndex);
}

bool StepEntryWrapper::fitsStep() const {
    // With another number of values the parameters would no longer match, and matchStepModules
    // makes a new module.
    return findStep() && findStep()->getNumValues() == numValues;
}

void StepEntryWrapper::takeValuesFromStep() {
    for (int index = kFirstValue; index < getNumParameters(); ++index)
        setParameter(index, findStep()->getValue(index - kFirstValue));
}

void StepEntryWrapper::setStepValue(int valueIndex, float value) {
    if (valueIndex < 0 || valueIndex >= numValues)
        return;
    // Written directly too, so the step has the value without waiting for a tick.
    findStep()->setValue(valueIndex, value);
    setParameter(kFirstValue + valueIndex, value);
}

StepEntry StepEntryWrapper::getPlainStep() const {
    // Starts from a copy, so that values beyond the last parameter are kept.
    StepEntry plain = *findStep();
    for (int index = kFirstValue; index < getNumParameters(); ++index)
        plain.setValue(index - kFirstValue, getParameter(index));
    return plain;
}

std::unique_ptr<Fendrel::IVoiceManager> StepEntryWrapper::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn::StepAnimator
