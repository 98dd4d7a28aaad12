// The step animator's life, state and step modules.

#include "engine/midi-players/step-animator/MidiStepAnimator.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"

namespace Mvn::StepAnimator {
namespace {

/// The entries of `kLengths` with which a measure is filled, longest first.
constexpr int kFillerLengths[] = {0, 1, 4, 7, 10, 12, 13, 14};

// Counts from 1, so index 0 of an animator "arp" gives "arp-step1". Creation, renaming and the
// check in matchStepModules share this form; if one of them differed, modules would be rebuilt on
// a load and lose their links.
std::string uidOfStep(const std::string& animatorUid, int index) {
    return animatorUid + "-step" + std::to_string(index + 1);
}

} // namespace

MidiStepAnimator::MidiStepAnimator(const ModuleContext& context)
    : MvnMidiPlayer(context), stepper(*this, *this, [this](int step) { postStepChange(step); }) {
    describeParameters();
    matchStepModules();
}

void MidiStepAnimator::start() {
    MvnMidiPlayer::start();
    // The next load names the steps after the new uid, and links to them have to be ready for that.
    subscribe(getPluginEvents().moduleRenamed, [this](const std::string& oldUid, const std::string& newUid) {
        if (oldUid != getUid())
            return;
        for (int index = 0; index < std::ssize(stepEntryModules); ++index)
            stepEntryModules[index]->renameFromOwner(uidOfStep(newUid, index));
    });
}

void MidiStepAnimator::beforeDelete() {
    MvnMidiPlayer::beforeDelete();
    // The step modules hold a reference to this animator, so they go here, while it still exists,
    // and under the edit lock.
    const auto edit = lockForEdit();
    stepEntryModules.clear();
}

void MidiStepAnimator::setOwnerLayer(LayerBase* layer) {
    MvnMidiPlayer::setOwnerLayer(layer);
    // Covers the modules that exist now. Those made later take the layer from the animator in
    // StepEntryWrapper::create.
    for (const auto& module : stepEntryModules)
        module->setOwnerLayer(layer);
}

void MidiStepAnimator::controlRateTick() {
    MvnMidiPlayer::controlRateTick();
    for (const auto& module : stepEntryModules)
        module->controlRateTick();
}

bool MidiStepAnimator::hasEvents() const {
    return stepper.isBusy() || MvnMidiPlayer::hasEvents();
}

void MidiStepAnimator::bypassChanged() {
    MvnMidiPlayer::bypassChanged();
    stepper.interrupt();
}

void MidiStepAnimator::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnMidiPlayer::getProgramState(out, fromFullState);
    stepper.qmodList.getState(out);
    mvnjson::array steps;
    // Modulation is written into the stepper's own entries, so the plain values to save are
    // fetched from the modules' parameters.
    for (const auto& module : stepEntryModules)
        steps.push_back(module->getPlainStep().getState());
    out["steps"] = std::move(steps);
}

bool MidiStepAnimator::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;
    // Step modules may go. Nobody knows those of an animator that is still being loaded, and has no voice yet.
    std::optional<InstrumentBase::Removal> removal;
    if (readVoiceManager().get())
        removal.emplace(getOwnerInstrument());
    const RestoreScope restoring(*this);
    const bool accepted = MvnMidiPlayer::setProgramState(state, fromFullState);
    // The stepper comes first, because the two calls after it read its new qmods and steps. It
    // takes its part whatever the base class answered; the return value is the base's alone.
    stepper.setState(state);
    publishQmodOutputs();
    matchStepModules();
    return accepted;
}

void MidiStepAnimator::publishQmodOutputs() {
    std::vector<std::string> outputNames;
    for (const StepperQmodEntry& entry : getQmods().getEntries())
        outputNames.push_back(entry.name);
    setQmodOutputs(std::move(outputNames));
    // Until a step plays, an output shows its entry's rest value. The loop ends at the first
    // output without an entry.
    for (int output = 0; const StepperQmodEntry* entry = getQmods().find(output); ++output)
        setQmodValue(output, entry->restValue);
}

/// A module that suits its new step is kept, and with it the links to it.
void MidiStepAnimator::matchStepModules() {
    // Going from 8 steps to 4 destroys the last four modules here. Going the other way adds empty
    // slots, which the loop fills.
    stepEntryModules.resize(static_cast<std::size_t>(stepper.steps.size()));
    for (int index = 0; index < stepper.steps.size(); ++index) {
        auto& module = stepEntryModules[index];
        std::string uid = uidOfStep(getUid(), index);
        if (module && module->fitsStep() && module->getUid() == uid) {
            module->takeValuesFromStep();
        } else {
            module.reset(); // Frees the uid.
            module = StepEntryWrapper::create(*this, index, std::move(uid));
        }
    }
}

void MidiStepAnimator::setStepValue(int stepIndex, int valueIndex, float value) {
    // matchStepModules keeps one module for each step, so an index that finds a step is valid for
    // the modules as well.
    if (!findStep(stepIndex))
        return;
    stepEntryModules[stepIndex]->setStepValue(valueIndex, value);
    requestRefresh();
}

void MidiStepAnimator::quantize() {
    // Never more than there are steps, so findStep gives no null in the sum below.
    int next = playbackStepsAt(getModulatedParameter(kNumPlaybackSteps));
    int playedTicks = 0;
    for (int index = 0; index < next; ++index)
        playedTicks += Fendrel::Dsp::choiceEntry(kLengths, findStep(index)->getValue(StepEntry::kLength)).ticks;

    const int measureTicks = getTicksPerMeasure();
    // With a measure of 96 ticks, 120 played ticks leave 72. A sequence that ends exactly on a
    // measure has a whole further measure to fill.
    int remainingTicks = measureTicks - playedTicks % measureTicks;
    const auto topStep = static_cast<float>(std::max(getStepScale() - 1, 1));
    for (const int length : kFillerLengths) {
        // Repeats one length while it fits, then goes on to the next shorter one. If 72 ticks are
        // left and the entries have 48 and 24, one step of each is set. It also ends when the list
        // has no further step.
        for (; kLengths[length].ticks <= remainingTicks && findStep(next); ++next) {
            // The half aims at the middle of the entry's share of the range, so that rounding
            // cannot pick a neighbour.
            setStepValue(next, StepEntry::kLength, (static_cast<float>(length) + 0.5f) / std::size(kLengths));
            // The step at index next is the last one played, and value 0 already means one step.
            // With a scale of 32, index 3 gives 3/31, which reads back as 4 steps.
            setParameter(kNumPlaybackSteps, std::min(static_cast<float>(next) / topStep, 1.0f));
            remainingTicks -= kLengths[length].ticks;
        }
    }
}

} // namespace Mvn::StepAnimator
