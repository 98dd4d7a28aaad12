/*
 * Five parameters become the cutoff, resonance and low-pass share of one stereo state-variable
 * filter, and its output is blended with the dry signal. A parameter change either sets a gain at
 * once or only marks the coefficients stale; the next block then retunes before its first sample.
 * The cutoff curve is shared with the parameter display, so the text and the sound agree.
 */
#include "engine/effects/modulation/WahEffect.h"

#include "dsp/filters/TptSvf.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;
using Fendrel::formatFrequency;

constexpr ParameterRange kHeelHz{250.0f, 450.0f};
constexpr ParameterRange kToeHz{1200.0f, 2200.0f};
/// The resonance falls from 0.5 at the heel to 0.25 at the toe; "Rez" moves it by up to 0.1 either way.
constexpr float kHeelResonance = 0.5f;
constexpr float kResonanceFall = 0.25f;
constexpr float kRezSwing = 0.1f;

/// All three arguments are parameter values. Both curves are rounded term by term in the order written here.
float cutoffHzAt(float pedal, float heel, float toe) {
    const float heelHz = valueIn(kHeelHz, heel);
    // The squared pedal makes the lower half of the travel move the cutoff less: with a heel of
    // 350 Hz and a toe of 1700 Hz, half pedal gives 1350 * 0.25 + 1 + 350 = 688.5 Hz.
    return ((valueIn(kToeHz, toe) - heelHz) * (pedal * pedal) + 1.0f) + heelHz;
}

float resonanceAt(float pedal, float rez) {
    // For arguments from 0 to 1 the result stays between 0.15 (toe, no rez) and 0.6 (heel, full
    // rez).
    return (kHeelResonance - pedal * kResonanceFall) + (rez * 2.0f - 1.0f) * kRezSwing;
}

} // namespace

struct WahEffect::WahSettings {
    float dryWetSmoothingMs = 50.0f;

    void describe(SettingsTable& table) { table.add("dryWetDezipperTime", dryWetSmoothingMs); }
};

class WahEffect::Voice final : public VoiceOf<WahEffect, VoiceWithDryWetDezipper<>> {
public:
    explicit Voice(WahEffect& owningModule) : VoiceOf(owningModule) { filter.bpGain = 1.0f; }

    void prepare() override { dryWet.setTime(getModule().options.dryWetSmoothingMs, getSampleRate()); }
    void reservedVoiceHook20() override { dryWet.snap(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        // This test must come first, as the low mix also lies in the range below; it is a plain
        // output gain and needs no retuning.
        if (index == kLowMix)
            filter.lpGain = value;
        else if (index >= kFirstEffectParameter)
            coefficientsDirty = true;
    }

    void resetDsp() override {
        VoiceOf::resetDsp();
        filter.reset();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // Reads and clears the mark in one step, so many changes between two blocks cost one
        // tuning.
        if (std::exchange(coefficientsDirty, false))
            tuneFilter();
        // A tiny offset, opposite on the two sides, reaches the filter only; the dry path stays
        // exact.
        const Stereo denormalGuard(kDenormalGuard, -kDenormalGuard);
        mapStereo(inputs, outputs, offset, count,
                  [&](Stereo dry) { return blend(dry, filter.processMixed(dry + denormalGuard), dryWet.next()); });
        dryWet.settle();
        // A value that is not finite would otherwise circulate in the filter's memory and spoil
        // every later block.
        if (!filter.isFinite())
            filter.reset();
        return true;
    }

private:
    void tuneFilter() {
        const float pedal = getVoiceParameter(kFrequency);
        const float cutoffHz = cutoffHzAt(pedal, getVoiceParameter(kLowFrequency), getVoiceParameter(kHighFrequency));
        filter.setCutoff(cutoffHz / getSampleRate());
        filter.setResonance(resonanceAt(pedal, getVoiceParameter(kRez)));
    }

    TptSvf<Stereo> filter;
    // Starts true so that the first block tunes the filter.
    bool coefficientsDirty = true;
};

WahEffect::WahEffect(const ModuleContext& context) : MvnEffect(context), options(addSettings<WahSettings>()) {
    // Reads the heel and toe at each call, since the frequency shown depends on them too.
    const auto pedalText = [this](float value) {
        return formatFrequency(
            cutoffHzAt(value, clampUnit(getParameter(kLowFrequency)), clampUnit(getParameter(kHighFrequency))));
    };
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Frequency", .defaultValue = 1.0f, .text = pedalText},
        {.name = "Low Mix"},
        {.name = "Low Freq",
         .defaultValue = 0.5f,
         .text = [](float value) { return formatFrequency(valueIn(kHeelHz, value)); }},
        {.name = "Hi Freq",
         .defaultValue = 0.5f,
         .text = [](float value) { return formatFrequency(valueIn(kToeHz, value)); }},
        {.name = "Rez", .defaultValue = 0.5f},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> WahEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
