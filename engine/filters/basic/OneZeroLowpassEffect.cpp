/*
 * Filters each voice's stereo input with a first-order filter and draws the response curve from a
 * separate mono one. A parameter change sets a target on the cutoff smoother as a fraction of the
 * sample rate. For each block, process() picks a loop by mode and by whether the cutoff is still
 * moving, and only the gliding loop updates the filter's cutoff as it runs. Everywhere else the
 * smoother and the filter have to be brought into line together, which snapCutoff() does.
 */
#include "engine/filters/basic/OneZeroLowpassEffect.h"

#include "dsp/filters/OneZeroFilter.h"
#include "dsp/maths/Dispatch.h"
#include "engine/filters/common/CutoffScale.h"
#include "engine/filters/common/FilterLoops.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

// With no offset, a value of 0.5 is note 63.5, and the cutoff is 1.75 times the frequency of that
// note.
constexpr CutoffScale kScale{.factor = CutoffScale::kUntunedFactor};
constexpr int kNumModes = 3;

/// Calls `use` with the mode that the parameter's value selects, as its template argument.
void withMode(float value, auto use) {
    // The mode is resolved once for a whole block or curve, so the sample loops have no branch on
    // it.
    withConstantIndex<kNumModes>(choiceIndex(value, kNumModes),
                                 [&](auto index) { use.template operator()<static_cast<OneZeroMode>(index.value)>(); });
}

} // namespace

// The voices refer to this object and keep no copy. process() reads monoInput for each block,
// while a new smoothing time reaches the smoother only in prepare().
struct OneZeroLowpassEffect::Options {
    bool monoInput = false;
    float cutoffSmoothingTimeMs = 0.0f;

    void describe(SettingsTable& table) {
        table.add("monoInput", monoInput);
        table.add("cutoffSmoothingTimeMs", cutoffSmoothingTimeMs);
    }
};

class OneZeroLowpassEffect::Voice final : public VoiceOf<OneZeroLowpassEffect> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { cutoffSmoother.setTime(options.cutoffSmoothingTimeMs, getSampleRate()); }
    void reservedVoiceHook20() override { resetDsp(); }

    void handleParameterChange(int index, float value) override {
        if (index != kCutoff)
            return;
        cutoffSmoother.setTarget(getModule().cutoffRatio(value));
        // Without smoothing the filter must get its new cutoff here, since the steady loop never
        // calls setCutoff().
        if (options.cutoffSmoothingTimeMs == 0.0f)
            snapCutoff();
    }

    void applyInitialModulation() override {
        // The base goes first, so that the snap takes in any target it sets and the voice starts
        // at its cutoff without a glide.
        VoiceOf::applyInitialModulation();
        snapCutoff();
    }

    void resetDsp() override {
        filter.reset();
        snapCutoff();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // With monoInput both lanes read the left channel, and the right input is never touched.
        float* sources[] = {inputs[0], inputs[options.monoInput ? 0 : 1]};
        // The smoother is asked once a block. If a glide ends midway, the gliding loop still runs
        // to the end of the block.
        withMode(getVoiceParameter(kMode), [&]<OneZeroMode Mode> {
            if (cutoffSmoother.isSettled())
                render<Mode, false>(sources, outputs, offset, count);
            else
                render<Mode, true>(sources, outputs, offset, count);
        });
        cutoffSmoother.settle();
        // A sample that is not finite would stay in the filter for good.
        if (!filter.isFinite())
            filter.reset();
        // The guards differ in sign, so two lanes fed from one source can still differ slightly.
        // The copy makes the right output equal to the left.
        if (options.monoInput)
            copyLeftToRight(outputs, offset, count);
        return true;
    }

private:
    void snapCutoff() {
        cutoffSmoother.snap();
        filter.setCutoff(cutoffSmoother.getTarget());
    }

    template <OneZeroMode Mode, bool Gliding>
    void render(float** inputs, float** outputs, int offset, int count) {
        // Guards of opposite signs, so that the two channels never cancel into a denormal together.
        const auto guarded = [](Stereo input) { return input + Stereo(kDenormalGuard, -kDenormalGuard); };
        // Each call moves a glide on by one frame, so the loop must call this exactly once a
        // frame.
        const auto step = [this](Stereo input) {
            if constexpr (Gliding)
                filter.setCutoff(cutoffSmoother.next());
            return filter.process<Mode>(input);
        };
        const float wet = getVoiceParameter(kDryWet);
        // A mono filter mixes against its guarded input, a stereo one against the input as it came.
        if (options.monoInput)
            filterStereo(inputs, outputs, offset, count, wet, step, guarded);
        else
            filterStereo(inputs, outputs, offset, count, wet, [&](Stereo input) { return step(guarded(input)); });
    }

    const Options& options = getModule().options;
    OneZeroFilter<Stereo> filter;
    Dezipper cutoffSmoother;
};

OneZeroLowpassEffect::OneZeroLowpassEffect(const ModuleContext& context)
    : MvnFilter(context), options(addSettings<Options>()) {
    addFilterParameters<kCutoff, kParameterCount>({
        cutoffParameter([](float value) { return kScale.toHz(value); }),
        {.name = "", .text = choiceText({"LowPass", "HiPass", "Bandpass"})}, // Content knows the mode by no name.
    });
}

// The filter is local and starts from a fresh state, so drawing the curve never disturbs a
// sounding voice. It takes the cutoff directly, with no glide and no denormal guard.
void OneZeroLowpassEffect::computeImpulseResponse(std::span<float> out) const {
    OneZeroFilter<float> filter;
    filter.setCutoff(cutoffRatio(getLimitedParameter(kCutoff)));
    withMode(getLimitedParameter(kMode), [&]<OneZeroMode Mode> {
        recordImpulseResponse(out, [&](float input) { return filter.process<Mode>(input); });
    });
}

std::unique_ptr<Fendrel::IVoiceManager> OneZeroLowpassEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// The cutoff as a share of the sample rate: 12000 Hz at 48000 Hz gives 0.25.
float OneZeroLowpassEffect::cutoffRatio(float value) const {
    return kScale.toHz(value) * getSamplePeriod();
}

} // namespace Mvn
