/*
 * Filters stereo input through two state-variable stages with feedback, at a number of steps a
 * frame that is fixed when the voices are built. Cutoff and resonance changes become smoother
 * targets. process() then renders with one constant set of coefficients once they have settled, or
 * lets glide() supply moving ones. Mode and slope select the kernel and also the highest stable
 * cutoff, so a change of either must renew that limit. The curve comes from a separate mono filter
 * with unsmoothed coefficients.
 */
#include "engine/filters/cascades/MvnOtaFilter.h"

#include "dsp/filters/DualSvfWithFeedback.h"
#include "dsp/filters/GlidingSvfCoefficients.h"
#include "engine/filters/cascades/CascadeSettings.h"
#include "engine/filters/common/FilterLoops.h"

namespace Mvn::Filter {
namespace {

using namespace Fendrel::Dsp;

constexpr int kNumModes = 3;
/// At 24 dB both stages are heard, and their peaks multiply.
constexpr float kFourPoleResonanceScale = 0.7f;
// Independent of the "oversample" setting, so the curve stays the same whichever factor the voices
// use.
constexpr int kResponseOversampling = 4;

/// The curve is drawn from a click of 1 with the resonance unscaled in both slopes, so its high-pass runs away from
/// just above this share of its rate; the other modes hold up to half of it.
constexpr float highestDrawnCutoff(DualSvfMode mode) {
    return mode == DualSvfMode::HighPass ? 0.3705f : 0.5f;
}

DualSvfMode modeOf(float value) {
    // The choice index is cast straight to the enum, so the order of the "Mode" texts and the
    // values of DualSvfMode must agree.
    return static_cast<DualSvfMode>(choiceIndex(value, kNumModes));
}

/// Calls `use` with the mode and the slope as its template arguments.
void withShape(DualSvfMode mode, bool twelveDb, auto use) {
    // Three modes and two slopes make six instantiations. Mode and slope are settled here, outside
    // the sample loop.
    withConstantIndex<kNumModes>(static_cast<int>(mode), [&](auto index) {
        constexpr auto kMode = static_cast<DualSvfMode>(index.value);
        if (twelveDb)
            use.template operator()<kMode, true>();
        else
            use.template operator()<kMode, false>();
    });
}

} // namespace

struct MvnOtaFilter::MvnOtaFilterSettings : CascadeSettings {
    bool monoInput = false;

    void describe(SettingsTable& table) {
        table.add("monoInput", monoInput);
        CascadeSettings::describe(table);
    }
};

// The number of steps is part of the type, so a voice cannot change it. Another factor needs newly
// built voices.
template <int Oversampling>
class MvnOtaFilter::Voice final : public MvnVoice {
public:
    explicit Voice(MvnOtaFilter& owningModule) : MvnVoice(owningModule), ota(owningModule) {}

    void handleParameterChange(int index, float value) override {
        // Cutoff and resonance glide to their new values, whereas slope and mode switch at once.
        if (index == kCutoff)
            coefficients.cutoffSmoother.setTarget(ota.cutoffRatio(value));
        else if (index == kRez)
            coefficients.rezSmoother.setTarget(resonanceOf(value));
        else if (index == kTwelveDb)
            setTwelveDb(isOn(value));
        else if (index == kMode)
            setMode(modeOf(value));
    }

    void applyInitialModulation() override {
        MvnVoice::applyInitialModulation();
        resetSmoothing();
    }

    void resetDsp() override {
        // Latched here, so a change of the setting waits for the next reset and cannot switch the
        // source in the middle of a sound.
        monoInput = ota.options.monoInput;
        filter.clearState();
        resetSmoothing();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // A second lane costs nothing, so mono input needs no kernels of its own.
        float* sources[] = {inputs[0], inputs[monoInput ? 0 : 1]};
        // Both branches below use the same kernel and differ only in where the coefficients come
        // from: a captured constant set, or whatever glide() hands to render.
        withShape(mode, twelveDb, [&]<DualSvfMode Mode, bool TwelveDb> {
            const auto render = [&](auto nextCoefficients) {
                processKernel<Mode, TwelveDb>(sources, outputs, offset, count, nextCoefficients);
            };
            if (coefficients.isSettled())
                render([steady = coefficients.get()] { return steady; });
            else
                coefficients.glide(render);
        });
        // A sample that is not finite would stay in the filter for good.
        if (!filter.isFinite())
            filter.clearState();
        return true;
    }

private:
    // A Rez of 0.5 stays 0.5 at 12 dB and becomes 0.35 at 24 dB.
    float resonanceOf(float rez) const { return twelveDb ? rez : rez * kFourPoleResonanceScale; }

    /// The resonance jumps with the slope.
    void setTwelveDb(bool on) {
        // The slope must be stored first, because resonanceOf() and highestCutoff() both read it.
        // With Rez at 1, going from 12 to 24 dB drops the resonance from 1 to 0.7. The update
        // comes last, when the new resonance and the new limit are both in place.
        twelveDb = on;
        coefficients.rezSmoother.snapTo(resonanceOf(getVoiceParameter(kRez)));
        coefficients.setHighestCutoff(highestCutoff());
        coefficients.update();
    }

    void setMode(DualSvfMode newMode) {
        // The exchange stores the new mode before highestCutoff() reads it. Setting the same mode
        // again does nothing.
        if (std::exchange(mode, newMode) != newMode)
            coefficients.setHighestCutoff(highestCutoff());
    }

    float highestCutoff() const { return highestStableCutoff(mode, twelveDb, coefficients.isApproximate()); }

    void resetSmoothing() {
        // The times are read again from the settings here, so an edit reaches a voice at its next
        // reset or initial modulation.
        coefficients.cutoffSmoother.setTime(ota.options.cutoffSmoothingTimeMs, getSampleRate());
        coefficients.rezSmoother.setTime(ota.options.rezSmoothingTimeMs, getSampleRate());
        coefficients.snap();
    }

    template <DualSvfMode Mode, bool TwelveDb>
    void processKernel(float** inputs, float** outputs, int offset, int count, auto nextCoefficients) {
        auto running = filter; // The outputs cannot alias a copy, so it stays in registers.
        filterStereo(inputs, outputs, offset, count, getVoiceParameter(kDryWet),
                     [&](Stereo input) { return running.template process<Mode, TwelveDb>(nextCoefficients(), input); });
        // Carries the filter's state over to the next block. Without it every block would start
        // again from the same old state.
        filter = running;
    }

    const MvnOtaFilter& ota;
    DualSvfMode mode = DualSvfMode::LowPass;
    bool twelveDb = false;
    bool monoInput = false;
    // The initialiser reads ota, mode and twelveDb, so these must stay declared above it. The
    // choice of approximation is fixed here for the life of the voice.
    GlidingSvfCoefficients<Oversampling> coefficients{
        ota.options.cutoffApproximation, highestStableCutoff(mode, twelveDb, ota.options.cutoffApproximation)};
    DualSvfWithFeedback<Stereo, Oversampling> filter;
};

MvnOtaFilter::MvnOtaFilter(const ModuleContext& context)
    : MvnFilter(context), options(addSettings<MvnOtaFilterSettings>()) {
    addFilterParameters<kCutoff, kParameterCount>({
        cutoffParameterInHz(options.scale),
        {.name = "Rez", .defaultValue = 0.5f},
        {.name = "12dB", .text = onOffText},
        {.name = "Mode", .text = choiceText({"LP", "HP", "BP"})},
    });
}

void MvnOtaFilter::computeImpulseResponse(std::span<float> out) const {
    const DualSvfMode mode = modeOf(getLimitedParameter(kMode));
    // The limit is a share of the oversampled rate but the ratio is one of the sample rate, hence
    // the factor of four. The high-pass is held to 0.3705 * 4 = 1.482 and the other modes to 2.
    const float cutoff =
        std::min(cutoffRatio(getLimitedParameter(kCutoff)), highestDrawnCutoff(mode) * kResponseOversampling);
    const auto coefficients =
        SvfCoefficients::computeApproximate<kResponseOversampling>(cutoff, getLimitedParameter(kRez));
    DualSvfWithFeedback<float, kResponseOversampling> filter;
    withShape(mode, isOn(getLimitedParameter(kTwelveDb)), [&]<DualSvfMode Mode, bool TwelveDb> {
        recordImpulseResponse(out, [&](float input) { return filter.process<Mode, TwelveDb>(coefficients, input); });
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnOtaFilter::createVoiceManager() {
    return options.withOversampling([this]<int Oversampling> { return makeVoices<Voice<Oversampling>>(*this); });
}

// Relative to the sample rate, not to the oversampled one, so one target serves every oversampling
// factor.
float MvnOtaFilter::cutoffRatio(float value) const {
    return options.scale.toHz(value) * getSamplePeriod();
}

} // namespace Mvn::Filter
