/*
 * Carries a module's parameters into the DSP state of one note, and keeps that note's feedback
 * voice in step. Single changes go through `setBaseValue`, which passes on only real changes,
 * while `start` and `setSampleRate` make the handlers run for all parameters and end with
 * `resetDsp`. The feedback voice comes from another module's pool, so the pointer to it is dropped
 * as soon as it stops or is deleted.
 */
#include "engine/modules/core/MvnVoice.h"

#include "dsp/maths/Clamp.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/MvnPlugin.h"

#include <utility>

namespace Mvn {

using Fendrel::Dsp::clampUnit;

MvnVoice::MvnVoice(MvnPlugin& owningModule) : ModulationTarget(owningModule.getNumParameters()), plugin(owningModule) {}

void MvnVoice::start() {
    // All values come first, because the handler of one parameter may read another.
    const std::span<float> values = getBaseValues();
    for (int index = 0; hasParameter(index); ++index)
        values[index] = clampUnit(plugin.getParameter(index));

    IVoiceWithFadeout::start();
    // Comes before the handlers run, so that they find the feedback voice of this note and not the
    // last one's.
    restartFeedbackVoice();

    // `setBaseValue` skips equal values, so each is swapped for one outside 0..1 just before it is
    // set. A stored 0.5 becomes -1, differs from the incoming 0.5, and the handler runs. The other
    // parameters keep their real values meanwhile.
    constexpr float kUnlikeAnyValue = -1.0f;
    for (int index = 0; hasParameter(index); ++index)
        setBaseValue(index, std::exchange(values[index], kUnlikeAnyValue));
    resetDsp();
}

void MvnVoice::setSampleRate(float) {
    resetDsp();
    // The values have not changed, so `setBaseValue` would skip them; the handlers are called
    // directly.
    for (int index = 0; hasParameter(index); ++index)
        handleParameterChange(index, getBaseValues()[index]);
    resetDsp();
}

void MvnVoice::setBaseValue(int index, float value) {
    // Presets and scripts can store anything, but no formula of a voice is meant for more than this range.
    value = clampUnit(value);
    if (!hasParameter(index) || getBaseValues()[index] == value)
        return;
    getBaseValues()[index] = value;
    handleParameterChange(index, value);

    // Several notes may hold different values for one parameter. Only the newest reports to the
    // module, so older notes do not overwrite what it shows.
    const IVoice* newest = getManager() ? getManager()->getNewestVoice() : nullptr;
    if (!newest || newest == this)
        plugin.setVoiceParameterValue(index, value);
}

void MvnVoice::controlRateTick() {
    applyModulation();
    if (feedbackVoice)
        feedbackVoice->controlRateTick();
}

void MvnVoice::applyInitialModulation() {
    if (!getOwner())
        applyModulation();
}

void MvnVoice::setBypassed(bool bypassed) {
    // The feedback voice sees the switch into bypass, but is left switched on again afterwards.
    if (MvnVoice* feedback = bypassed ? getRunningFeedbackVoice() : nullptr) {
        feedback->setBypassed(true);
        feedback->setBypassed(false);
    }
}

int MvnVoice::getNumChannels() const {
    return plugin.getNumOutputs();
}

float MvnVoice::getOwnerParameter(int index) const {
    return plugin.getParameter(index);
}

bool MvnVoice::isOwnerParameterBipolar(int index) const {
    return plugin.isParameterBipolar(index);
}

float MvnVoice::getSampleRate() const {
    return plugin.getSampleRate();
}

const Fendrel::TuningScale& MvnVoice::getTuningScale() const {
    return plugin.getOwnerInstrument().getTuning();
}

MvnVoice* MvnVoice::findVoiceOfPlugin(std::uint64_t instanceNumber) {
    if (instanceNumber == plugin.getInstanceNumber())
        return this;
    return feedbackVoice ? feedbackVoice->findVoiceOfPlugin(instanceNumber) : nullptr;
}

void MvnVoice::detachFromOwner() {
    removeAllLinks();
    IVoiceWithFadeout::detachFromOwner();
    stopFeedbackVoice();
}

void MvnVoice::subVoiceStopped(IVoice* voice) {
    forgetFeedbackVoice(voice);
}

void MvnVoice::subVoiceDeleted(IVoice* voice) {
    forgetFeedbackVoice(voice);
}

MvnVoice* MvnVoice::getRunningFeedbackVoice() const {
    return feedbackVoice && !feedbackVoice->plugin.isBypassed() ? feedbackVoice : nullptr;
}

void MvnVoice::restartFeedbackVoice() {
    stopFeedbackVoice();
    if (MvnPlugin* feedback = plugin.getFeedbackPlugin())
        feedbackVoice = static_cast<MvnVoice*>(feedback->startVoice(getNote(), getVelocity(), getChannel(), this));
}

void MvnVoice::stopFeedbackVoice() {
    // The pointer is cleared first, so a stop notice that arrives during the return finds nothing
    // to forget.
    if (MvnVoice* voice = std::exchange(feedbackVoice, nullptr))
        voice->returnToPool();
}

void MvnVoice::forgetFeedbackVoice(const IVoice* voice) {
    // A notice about an earlier voice must not drop the current one.
    if (voice == feedbackVoice)
        feedbackVoice = nullptr;
}

} // namespace Mvn
