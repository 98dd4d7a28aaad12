#include "engine/filters/cascades/MvnSh101Filter.h"

#include "dsp/filters/GlidingSvfCoefficients.h"
#include "dsp/filters/Sh101Filter.h"
#include "dsp/maths/Random.h"
#include "engine/filters/cascades/CascadeSettings.h"
#include "engine/filters/common/FilterLoops.h"

namespace Mvn::Filter {
namespace {

using namespace Fendrel::Dsp;
using namespace Nimb::T7M::SH101;

constexpr float kInputGain = 5.3f;
constexpr float kOutputGain = 1.0f / kInputGain;
constexpr float kNoiseAtFullRez = 0.001f;

constexpr int kResponseOversampling = 2;
/// The curve shows what an impulse of half of full scale meets.
constexpr float kResponseImpulse = 0.5f * kInputGain;

/// Rez is scaled twice, so that the resonance tops out at 0.828 (a damping of 0.344): the filter never rings on by
/// itself, though the noise that Rez adds excites it even on silent input.
constexpr float kRezScale = 0.9f;
constexpr float kRezTrim = 0.92f;

float resonanceOf(float rez) {
    return (rez * kRezScale) * kRezTrim;
}

} // namespace

struct MvnSh101Filter::MvnSh101FilterSettings : CascadeSettings {
    float xfadeSmoothingTimeMs = 20.0f;

    void describe(SettingsTable& table) {
        CascadeSettings::describe(table);
        table.add("xfadeSmoothingTimeMs", xfadeSmoothingTimeMs);
    }
};

template <int Oversampling>
class MvnSh101Filter::Voice final : public MvnVoice {
public:
    explicit Voice(MvnSh101Filter& owningModule) : MvnVoice(owningModule), sh101(owningModule) {}

    void reservedVoiceHook20() override { resetDsp(); }

    void handleParameterChange(int index, float value) override {
        if (index == kCutoff) {
            coefficients.cutoffSmoother.setTarget(sh101.cutoffRatio(value));
        } else if (index == kRez) {
            noiseAmount = value * kNoiseAtFullRez;
            coefficients.rezSmoother.setTarget(resonanceOf(value));
        } else if (index == kCrossFade) {
            xfadeSmoother.setTarget(value);
            if (xfadeSmoother.getCoefficient() == 0.0f)
                xfadeSmoother.snap();
        }
    }

    void applyInitialModulation() override {
        MvnVoice::applyInitialModulation();
        resetSmoothing();
    }

    void resetDsp() override {
        filter.clearState();
        resetSmoothing();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const auto render = [&](auto nextCoefficients) {
            processKernel(inputs, outputs, offset, count, nextCoefficients);
        };
        if (coefficients.isSettled() && xfadeSmoother.isSettled()) {
            render([steady = coefficients.get()] { return steady; });
        } else {
            coefficients.glide(render);
            xfadeSmoother.settle();
        }
        // A sample that is not finite would stay in the filter for good.
        if (!filter.isFinite())
            filter.clearState();
        return true;
    }

private:
    void resetSmoothing() {
        coefficients.cutoffSmoother.setTime(sh101.options.cutoffSmoothingTimeMs, getSampleRate());
        coefficients.rezSmoother.setTime(sh101.options.rezSmoothingTimeMs, getSampleRate());
        xfadeSmoother.setTime(sh101.options.xfadeSmoothingTimeMs, getSampleRate());
        coefficients.snap();
        xfadeSmoother.snap();
    }

    void processKernel(float** inputs, float** outputs, int offset, int count, auto nextCoefficients) {
        auto running = filter; // The outputs cannot alias a copy, so it stays in registers.
        // Tiny inputs are flushed before the filter, and the dry signal is the flushed one too.
        const auto flushed = [](Stereo input) { return flushDenormal(input, kCoarseDenormalGuard); };
        filterStereo(
            inputs, outputs, offset, count, getVoiceParameter(kDryWet),
            [&](Stereo input) {
                const float noise = SharedRandom::bipolar() * noiseAmount;
                return running.process(nextCoefficients(), input * kInputGain + noise, xfadeSmoother.next()) *
                       kOutputGain;
            },
            flushed);
        filter = running;
    }

    const MvnSh101Filter& sh101;
    GlidingSvfCoefficients<Oversampling> coefficients{sh101.options.cutoffApproximation,
                                                      highestStableCutoff(sh101.options.cutoffApproximation)};
    Dezipper xfadeSmoother;
    Sh101Filter<Stereo, Oversampling> filter;
    float noiseAmount = 0.0f;
};

MvnSh101Filter::MvnSh101Filter(const ModuleContext& context)
    : MvnFilter(context), options(addSettings<MvnSh101FilterSettings>()) {
    addFilterParameters<kCutoff, kParameterCount>({
        cutoffParameterInHz(options.scale),
        {.name = "Rez", .defaultValue = 0.5f},
        {.name = "12dB"},
    });
}

void MvnSh101Filter::computeImpulseResponse(std::span<float> out) const {
    const float cutoff =
        std::min(cutoffRatio(getLimitedParameter(kCutoff)), highestStableCutoff(false) * kResponseOversampling);
    // With the resonance that the voices play, not the bare parameter, whose top would draw a filter that rings on.
    const auto coefficients =
        SvfCoefficients::computeExact<kResponseOversampling>(cutoff, resonanceOf(getLimitedParameter(kRez)));
    const float fourPoleShare = getLimitedParameter(kCrossFade);
    Sh101Filter<float, kResponseOversampling> filter;
    recordImpulseResponse(out, [&](float input) {
        return filter.process(coefficients, input * kResponseImpulse, fourPoleShare) * (1.0f / kResponseImpulse);
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnSh101Filter::createVoiceManager() {
    return options.withOversampling([this]<int Oversampling> { return makeVoices<Voice<Oversampling>>(*this); });
}

float MvnSh101Filter::cutoffRatio(float value) const {
    return options.scale.toHz(value) * getSamplePeriod();
}

} // namespace Mvn::Filter
