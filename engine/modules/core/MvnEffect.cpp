/*
 * Runs the bypass fade and the dry/wet mix that effects share. `setBypassed` records the wish from
 * any thread, and the voices' next `mixDryWet` or `endBypassFade` turns it into a ramp or a jump.
 * Only when the fade has reached zero does the module itself become bypassed, so the voices keep
 * rendering until then.
 */
#include "engine/modules/core/MvnEffect.h"

#include "dsp/maths/Shapers.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/InstrumentBase.h"

namespace Mvn {
namespace {

using Fendrel::Dsp::blend;

// At 48000 Hz this makes a fade of 9600 frames.
constexpr double kBypassFadeSeconds = 0.2;

} // namespace

struct MvnEffect::TransportOptions {
    bool clearOnStop = false;
    bool clearOnStart = false;

    void describe(SettingsTable& table) {
        table.add("clearOnTransportStop", clearOnStop);
        table.add("clearOnTransportStart", clearOnStart);
    }
};

MvnEffect::MvnEffect(const ModuleContext& context)
    : MvnPlugin(context), bypassFadeFrames(static_cast<int>(getSampleRate() * kBypassFadeSeconds)) {
    addParameters<kNumBaseParameters, kFirstEffectParameter>({
        {.name = "Dry/Wet", .defaultValue = 1.0f},
        {.name = "unused"},
    });
}

bool MvnEffect::processBlock(float** inputs, float** outputs, int offset, int count) {
    return processBlockAdding(inputs, outputs, offset, count);
}

void MvnEffect::setProcessingLevel(int level) {
    const auto edit = lockForEdit();
    applyProcessingLevel(level);
    rebuildVoices({.notify = true, .startGlobal = true});
}

void MvnEffect::notifyStructureChanged() {
    getPluginEvents().effectStructureChanged.fire(this);
}

void MvnEffect::addTransportSettings() {
    transportOptions = &addSettings<TransportOptions>();
}

bool MvnEffect::shouldClearOnTransportStart() const {
    return transportOptions && transportOptions->clearOnStart;
}

bool MvnEffect::shouldClearOnTransportStop() const {
    return transportOptions && transportOptions->clearOnStop;
}

void MvnEffect::setBypassed(bool shouldBeBypassed) {
    // Asking for bypass a second time while the effect still fades out ends the fade at once.
    // Asking twice for it to run has no such effect.
    const bool repeated = bypassRequested.exchange(shouldBeBypassed) == shouldBeBypassed;
    const bool restoring = isRestoringState() || getOwnerInstrument().stateBeingSet;
    const bool atOnce = !fadesOnBypass() || restoring || (repeated && shouldBeBypassed);

    if (atOnce)
        fadeJump = shouldBeBypassed ? FadeJump::ToBypassed : FadeJump::ToRunning;
    // Switching on must reach the module right away, since its voices have to render to fade in.
    // Switching off with a fade is left to `bypassIfFadedOut`.
    if (atOnce || !shouldBeBypassed)
        MvnPlugin::setBypassed(shouldBeBypassed);
}

void MvnEffect::followBypassRequest() {
    if (fadeJump != FadeJump::None)
        bypassFade.snapTo(fadeJump.exchange(FadeJump::None) == FadeJump::ToBypassed ? 0.0f : 1.0f);

    const float target = bypassRequested ? 0.0f : 1.0f;
    // Without this test, every block would start the ramp afresh and it would never arrive.
    if (target != bypassFade.getTarget())
        bypassFade.rampTo(target, bypassFadeFrames);
}

void MvnEffect::bypassIfFadedOut() {
    // Nothing to do while the fade runs, when it leads to the running state, or when the module is
    // bypassed already.
    if (bypassFade.isRunning() || bypassFade.getTarget() != 0.0f || isBypassed())
        return;
    MvnPlugin::setBypassed(true);
    // Another thread may have switched the effect on again just before, and must have the last word.
    if (!bypassRequested)
        MvnPlugin::setBypassed(false);
}

void MvnEffect::endBypassFade() {
    followBypassRequest();
    bypassFade.snap();
    bypassIfFadedOut();
}

void MvnEffect::mixDryWet(const float* const* dry, const float* const* wet, float* const* outputs, int count,
                          Fendrel::Dsp::Dezipper& amount) {
    followBypassRequest();

    // At rest the fade is 0 or 1, which equals its own square, so one multiplication here agrees
    // with the two below.
    if (amount.isSettled() && !bypassFade.isRunning()) {
        const float share = amount.getTarget() * bypassFade.getCurrent();
        for (int channel = 0; channel < kNumChannels; ++channel) {
            for (int i = 0; i < count; ++i)
                outputs[channel][i] = blend(dry[channel][i], wet[channel][i], share);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const float fade = bypassFade.next();
            // Squaring the fade makes it curved: halfway, with an amount of 1, the wet share is
            // 0.5 * 1 * 0.5 = 0.25.
            const float share = fade * amount.next() * fade;
            for (int channel = 0; channel < kNumChannels; ++channel)
                outputs[channel][i] = blend(dry[channel][i], wet[channel][i], share);
        }
        amount.settle();
    }

    // Checked after mixing, so the block in which the fade ends is still rendered in full.
    bypassIfFadedOut();
}

} // namespace Mvn
