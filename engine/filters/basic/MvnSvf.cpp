/*
 * Runs a state-variable filter whose cutoff and resonance are smoothed, while the mix of its
 * outputs changes at once. Parameter changes set the smoothers' targets or the mix, and the kernel
 * renders from them block by block. Clipping and mono input are chosen at each block, but the sine
 * accuracy is a template argument fixed when the voices are built. The impulse response, and the
 * curve computed from it, use a separate filter with the module's own values and leave the voices
 * alone.
 */
#include "engine/filters/basic/MvnSvf.h"

#include "dsp/filters/GlidingMixSVF.h"
#include "dsp/maths/Dispatch.h"
#include "dsp/spectral/MagnitudeResponse.h"
#include "engine/base/music/TuningScale.h"
#include "engine/filters/common/CutoffScale.h"
#include "engine/filters/common/FilterLoops.h"

#include <utility>

namespace Mvn::Filter {
namespace {

using namespace Fendrel::Dsp;

// `Exact` has to stay the last accuracy, since the count is taken from it.
constexpr int kNumAccuracies = static_cast<int>(SineAccuracy::Exact) + 1;
constexpr float kNotesPerCurvePoint = 0.5f;

float cutoffToHz(float value) {
    return CutoffScale{.factor = CutoffScale::kUntunedFactor}.toHz(cubicShape(value));
}

/// Rez runs the curve from 0.04, a resonance of 0.06, to its top; the top is scaled just short of 1, where the
/// damping would vanish and the filter would ring on by itself.
constexpr float kRezCurveSpan = 0.96f;
constexpr float kRezCurveStart = 0.04f;
constexpr float kHighestResonance = 0.999f;

float resonanceOf(float value) {
    return cubicShape(kRezCurveSpan * value + kRezCurveStart) * kHighestResonance;
}

/// Unlike other choices it rounds down, so only 1 is "Peak".
std::string modeText(float value) {
    // The position is multiplied by 4 and cut to a whole number: 0.74 gives 2.96 and so
    // "BandPass", 0.75 gives 3 and so "Notch".
    static constexpr const char* kModes[] = {"LowPass", "HiPass", "BandPass", "Notch", "Peak"};
    return clampedEntry(kModes, value * SvfMix::kLastMode);
}

} // namespace

struct MvnSvfSettings {
    float cutoffDezipperTime = 20.0f;
    float rezDezipperTime = 20.0f;
    /// Only kept: a mode changes at once.
    float modeDezipperTime = 100.0f;
    bool internalClipping = true;
    // Takes the mix from "Low", "Band" and "High" and ignores "Mode". When off, it is the other
    // way round.
    bool manualMode = false;
    bool monoInput = false;
    /// A `SineAccuracy`. It acts when the voices are next built.
    std::int64_t accuracy = 0;

    void describe(SettingsTable& table) {
        table.add("cutoffDezipperTime", cutoffDezipperTime);
        table.add("rezDezipperTime", rezDezipperTime);
        table.add("modeDezipperTime", modeDezipperTime);
        table.add("internalClipping", internalClipping);
        table.add("manualMode", manualMode);
        table.add("monoInput", monoInput);
        table.add("accuracy", accuracy);
    }
};

template <int Stages>
template <SineAccuracy Accuracy>
class MvnSvf<Stages>::Voice final : public MvnVoice {
public:
    explicit Voice(MvnSvf& owningModule) : MvnVoice(owningModule), svf(owningModule) {}

    void prepare() override {
        kernel.cutoffSmoother.setTime(svf.options.cutoffDezipperTime, getSampleRate());
        kernel.rezSmoother.setTime(svf.options.rezDezipperTime, getSampleRate());
    }

    // The mix has no smoother and is not touched by `resetDsp`, so it is brought up to date
    // separately.
    void reservedVoiceHook20() override {
        updateMix();
        resetDsp();
    }

    void handleParameterChange(int index, float value) override {
        if (index == kCutoff) {
            // The target is a fraction of the sample rate, so 480 Hz at 48 kHz is 0.01.
            kernel.cutoffSmoother.setTarget(cutoffToHz(value) * svf.getSamplePeriod());
            // A smoother coefficient of 0 means that the value arrives at once, and the block must
            // then begin with new coefficients. The flag is only ever added to, so that a gliding
            // change of one parameter cannot cancel an immediate change of the other.
            coefficientsDirty |= kernel.cutoffSmoother.getCoefficient() == 0.0f;
        } else if (index == kRez) {
            kernel.rezSmoother.setTarget(resonanceOf(value));
            coefficientsDirty |= kernel.rezSmoother.getCoefficient() == 0.0f;
        } else if (index >= kMode) {
            updateMix();
        }
    }

    void applyInitialModulation() override {
        MvnVoice::applyInitialModulation();
        snapSmoothers();
    }

    void resetDsp() override {
        kernel.filter.reset();
        snapSmoothers();
        // The smoothers have just jumped, but the filter's coefficients still belong to their old
        // values until the next block steps them.
        coefficientsDirty = true;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // A value that takes no time to reach is in the coefficients before the block, and the other smoother takes
        // a step with it.
        if (std::exchange(coefficientsDirty, false))
            kernel.stepParameters();
        // Clipping is a template argument, so the test is made once a block and not for every
        // sample.
        if (svf.options.internalClipping)
            render<true>(inputs, outputs, offset, count);
        else
            render<false>(inputs, outputs, offset, count);
        kernel.cutoffSmoother.settle();
        kernel.rezSmoother.settle();
        // A sample that is not finite would stay in the filter for good.
        if (!kernel.filter.isFinite())
            kernel.filter.reset();
        return true;
    }

private:
    void updateMix() {
        kernel.filter.mix = svf.computeMix([this](int index) { return getVoiceParameter(index); });
    }

    void snapSmoothers() {
        kernel.cutoffSmoother.snap();
        kernel.rezSmoother.snap();
    }

    template <bool Saturated>
    void render(float** inputs, float** outputs, int offset, int count) {
        const float wet = getVoiceParameter(kDryWet);
        // In mono the right input is never read: the left one is filtered once, and its result,
        // dry part included, is copied to the right output.
        if (svf.options.monoInput) {
            kernel.template renderMono<Saturated>(inputs[0] + offset, outputs[0] + offset, count, wet);
            copyLeftToRight(outputs, offset, count);
        } else {
            kernel.template renderStereo<Saturated>(inputs[0] + offset, inputs[1] + offset, outputs[0] + offset,
                                                    outputs[1] + offset, count, wet);
        }
    }

    const MvnSvf& svf;
    GlidingMixSVF<Stages, Accuracy> kernel;
    bool coefficientsDirty = false;
};

template <int Stages>
MvnSvf<Stages>::MvnSvf(const ModuleContext& context) : MvnFilter(context), options(addSettings<MvnSvfSettings>()) {
    addFilterParameters<kCutoff, kParameterCount>({
        cutoffParameter(cutoffToHz),
        {.name = "Rez", .defaultValue = 0.5f},
        {.name = "Mode", .text = modeText},
        {.name = "Low", .defaultValue = 1.0f, .bipolar = true},
        {.name = "Band", .bipolar = true},
        {.name = "High", .bipolar = true},
    });
}

// With clipping on, the impulse itself passes the saturating filter, so the response is that of
// this one input level. `withConstantFlag` turns the setting into the compile-time constant that
// `process` needs.
template <int Stages>
void MvnSvf<Stages>::computeImpulseResponse(std::span<float> out) const {
    MixSVF<float, Stages> filter;
    filter.setParameters(cutoffToHz(getLimitedParameter(kCutoff)) * getSamplePeriod(),
                         resonanceOf(getLimitedParameter(kRez)));
    filter.mix = computeMix([this](int index) { return getLimitedParameter(index); });
    withConstantFlag(options.internalClipping, [&](auto saturated) {
        recordImpulseResponse(out, [&](float input) { return filter.template process<saturated.value>(input); });
    });
}

template <int Stages>
std::unique_ptr<Fendrel::IVoiceManager> MvnSvf<Stages>::createVoiceManager() {
    // The range is tested on the full 64 bits, before the cast. A value such as 4294967296 could
    // otherwise be cut down to 0 and pass for a legal accuracy.
    if (options.accuracy < 0 || options.accuracy >= kNumAccuracies)
        return nullptr;
    // Each accuracy has a voice class of its own, and the run-time number picks which one is
    // built.
    return withConstantIndex<kNumAccuracies>(static_cast<int>(options.accuracy), [this](auto accuracy) {
        return makeVoices<Voice<static_cast<SineAccuracy>(accuracy.value)>>(*this);
    });
}

template <int Stages>
void MvnSvf<Stages>::computeResponseCurve(std::span<float> curveDb) const {
    std::vector<float> impulse(kResponseFftSize);
    computeImpulseResponse(impulse);
    constexpr float kNumBins = kResponseFftSize;
    const float samplePeriod = getSamplePeriod();
    computeSpectrumCurve(impulse, curveDb, [samplePeriod](std::size_t point) {
        // Two points make a note, so point 138 stands for note 69.
        const float hz = Fendrel::defaultTuningScale().getFrequency(static_cast<float>(point) * kNotesPerCurvePoint);
        // Turns a frequency into a position among the transform's bins, which need not be whole.
        // 480 Hz at 48 kHz lies at a hundredth of the transform's size.
        return samplePeriod * (hz * kNumBins);
    });
}

// Voices pass a reader of their modulated values and the impulse response one of the module's
// values, so both share the same rule.
template <int Stages>
template <typename ValueOf>
SvfMix MvnSvf<Stages>::computeMix(ValueOf valueOf) const {
    if (options.manualMode) {
        // Maps a position to a signed gain: 0 gives -1, 0.5 silences that output, and 1 gives 1. A
        // negative gain subtracts the output from the mix.
        const auto gainOf = [&](int index) { return 2.0f * valueOf(index) - 1.0f; };
        return {gainOf(kLow), gainOf(kBand), gainOf(kHigh)};
    }
    SvfMix mix;
    mix.setMode(valueOf(kMode));
    return mix;
}

// The header declares these two as instantiated elsewhere, and the bodies they need are here.
template class MvnSvf<1>;
template class MvnSvf<2>;

} // namespace Mvn::Filter
