// What scripts can do with a step animator, and what they hear of it.

#include "engine/midi-players/step-animator/MidiStepAnimator.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/script/Class.h"
#include "engine/script/ScriptContextOwner.h"

#include <limits>

namespace Mvn::StepAnimator {
namespace {

// Below the first value index, so StepEntryWrapper::setStepValue turns it away.
constexpr int kNoValue = -1;

// The upper bound keeps the sum from overflowing an int, as a script can pass any number.
int valueIndexOfQmod(int qmod) {
    const bool canExist = qmod >= 0 && qmod <= std::numeric_limits<int>::max() - StepEntry::kFirstQmod;
    return canExist ? StepEntry::kFirstQmod + qmod : kNoValue;
}

// Needs no checks of its own: setStepValue ignores a step or a value that does not exist.
void setStepEntryQmod(MidiStepAnimator& animator, int step, int qmod, float value) {
    animator.setStepValue(step, valueIndexOfQmod(qmod), value);
}

float getStepEntryQmod(MidiStepAnimator& animator, int step, int qmod, float fallback) {
    const StepEntry* const entry = animator.findStep(step);
    return entry ? entry->getValue(valueIndexOfQmod(qmod)) : fallback;
}

// A name that no value has leaves the step as it was.
void setStepEntryParameter(MidiStepAnimator& animator, int step, const std::string& name, float value) {
    if (const auto index = StepEntry::findValue(name))
        animator.setStepValue(step, *index, value);
}

float getStepEntryParameter(MidiStepAnimator& animator, int step, const std::string& name, float fallback) {
    const StepEntry* const entry = animator.findStep(step);
    const auto index = StepEntry::findValue(name);
    // The fallback answers for an unknown step and for an unknown name alike.
    return entry && index ? entry->getValue(*index) : fallback;
}

} // namespace

// The lambdas reach private members, which they may because they stand inside a member function.
void MidiStepAnimator::bindScriptApi(mvnbind::Context& context) {
    mvnbind::Class<MidiStepAnimator>(context)
        .base<MvnMidiPlayer>()
        .method("restart", [](MidiStepAnimator& animator) { animator.stepper.restart(); })
        .method("quantize", &MidiStepAnimator::quantize)
        .method("getNumSteps", [](MidiStepAnimator& animator) { return animator.stepper.steps.size(); })
        .method("setStepEntryQmod", &setStepEntryQmod)
        .method("getStepEntryQmod", &getStepEntryQmod)
        .method("setStepEntryParameter", &setStepEntryParameter)
        .method("getStepEntryParameter", &getStepEntryParameter)
        .property(
            "wantStepProgress", [](MidiStepAnimator& animator) { return animator.wantStepProgress.load(); },
            [](MidiStepAnimator& animator, bool wanted) { animator.wantStepProgress = wanted; })
        .property("step", [](MidiStepAnimator& animator) { return animator.stepper.getShownStep(); });
}

void MidiStepAnimator::postStepChange(int step) {
    // The stepper calls this for its step changes, so it does no more than post, and not even that
    // until a script has set wantStepProgress. The step travels as a 64-bit argument and is turned
    // back into an int on arrival.
    if (wantStepProgress && getShell())
        getPluginEvents().runOnUiThread<&MidiStepAnimator::announceStepChange>(*this, getLifetime(),
                                                                               static_cast<std::uint64_t>(step));
}

void MidiStepAnimator::announceStepChange(std::uint64_t step) {
    // Time has passed since the post, and the animator may have stopped. The shell is used only if
    // it is started, and without a plug-in or a script context the event is dropped.
    ScriptContextOwner* const plugin = isStarted() ? getShell()->getScriptContextOwner() : nullptr;
    if (mvnbind::Context* context = plugin ? plugin->getContext() : nullptr)
        context->callScriptEvent(plugin, "stepAnimatorStepChanged", {getUid(), static_cast<int>(step)});
}

} // namespace Mvn::StepAnimator
