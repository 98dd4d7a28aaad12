/*
 * Filters two channels with gliding coefficients designed from "Cutoff", "Rez" and "HP". A
 * parameter change just marks the voice, and its next block computes new targets once before
 * rendering, however many changes came in between. Voices and the impulse response share one
 * design function, so both follow the same cutoff scale and accuracy setting.
 */
#include "engine/filters/basic/MvnButterFilter.h"

#include "dsp/filters/ButterFilter.h"
#include "engine/filters/common/CutoffScale.h"
#include "engine/filters/common/FilterLoops.h"

namespace Mvn::MvnButterFilter {

using namespace Fendrel::Dsp;

struct ButterFilterSettings {
    bool midiTuning = true;
    CutoffScale scale{.offsetNotes = 12.0f};
    bool approximateCutoff = false;

    void describe(SettingsTable& table) {
        table.add("midiTuning", midiTuning);
        scale.describe(table);
        table.add("approximateCutoff", approximateCutoff);
    }

    /// A program without any settings has the untuned scale.
    void afterReset() {
        midiTuning = false;
        scale.offsetNotes = 0.0f;
    }

    // The factor is not a setting of its own but follows `midiTuning`, so this must run again
    // whenever that flag changes.
    void derive() { scale.factor = midiTuning ? 1.0f : CutoffScale::kUntunedFactor; }
};

template <int Sections>
class Engine<Sections>::Voice final : public MvnVoice {
public:
    explicit Voice(Engine& owningModule) : MvnVoice(owningModule), engine(owningModule) {
        filter.setSampleRate(getSampleRate());
    }

    void setSampleRate(float sampleRate) override {
        filter.setSampleRate(getSampleRate());
        MvnVoice::setSampleRate(sampleRate);
    }

    void handleParameterChange(int index, float) override {
        // "HP" counts here too, although its value is later read from the module. "Dry/Wet" needs
        // no mark, since each block reads it afresh.
        if (index >= kCutoff)
            coefficientsDirty = true;
    }

    void applyInitialModulation() override {
        // The base class goes first, so that the targets are computed from modulated values.
        // Snapping then starts the voice on them, without a glide from older coefficients.
        MvnVoice::applyInitialModulation();
        updateTargetCoefficients();
        filter.snap();
    }

    void resetDsp() override {
        filter.reset();
        coefficientsDirty = true;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        if (std::exchange(coefficientsDirty, false))
            updateTargetCoefficients();
        filter.render(inputs[0] + offset, inputs[1] + offset, outputs[0] + offset, outputs[1] + offset, count,
                      getVoiceParameter(kDryWet));
        // A sample that is not finite would stay in the filter for good.
        if (!filter.isFinite())
            filter.reset();
        return true;
    }

private:
    void updateTargetCoefficients() {
        const float resonance = getVoiceParameter(kRez);
        filter.setTargetSection(engine.computeSection(getVoiceParameter(kCutoff), resonance));
        filter.setTargetResonance(resonance);
    }

    const Engine& engine;
    GlidingButterFilter<Sections> filter;
    bool coefficientsDirty = true;
};

template <int Sections>
Engine<Sections>::Engine(const ModuleContext& context)
    : MvnFilter(context), options(addSettings<ButterFilterSettings>()) {
    addFilterParameters<kCutoff, kParameterCount>({
        cutoffParameterInHz(options.scale),
        {.name = "Rez", .defaultValue = 0.5f},
        {.name = "HP", .text = onOffText},
    });
}

template <int Sections>
void Engine<Sections>::computeImpulseResponse(std::span<float> out) const {
    // A filter of its own keeps the voices' state out of the response. The compensation for the
    // resonance is handed over separately, because `process` alone does not apply it.
    const float resonance = getLimitedParameter(kRez);
    ButterFilter<float, Sections> filter;
    filter.setSection(computeSection(getLimitedParameter(kCutoff), resonance));
    const auto step = [&](float input) { return filter.process(input); };
    recordImpulseResponse(out, step, filter.compensation(resonance));
}

template <int Sections>
std::unique_ptr<Fendrel::IVoiceManager> Engine<Sections>::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

template <int Sections>
SectionCoefficients Engine<Sections>::computeSection(float cutoff, float resonance) const {
    using Design = ButterFilter<float, Sections>;
    const auto compute = options.approximateCutoff ? Design::computeSectionFast : Design::computeSection;
    // The design takes the cutoff as a fraction of the sample rate: 480 Hz at 48 kHz is 0.01.
    return compute(isOn(getParameter(kHighPass)), options.scale.toHz(cutoff) * getSamplePeriod(), resonance);
}

// The template's bodies are visible in this file alone, so another number of sections needs its
// own line here.
template class Engine<1>;
template class Engine<2>;

} // namespace Mvn::MvnButterFilter
