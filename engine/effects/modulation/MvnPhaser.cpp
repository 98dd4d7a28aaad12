#include "engine/effects/modulation/MvnPhaser.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/StereoLoop.h"

#include <fmt/format.h>

#include <bit>
#include <emmintrin.h>
#include <limits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kLargestFeedback = 0.98f;
/// The signal runs through the stages and the clipper at this share of its level.
constexpr float kInnerLevel = 0.25f;
/// The sample rate that the coefficients of the sweep are given for.
constexpr float kVoicingRate = 44100.0f;
/// At that rate the all-pass coefficient runs from -0.5 at the sweep's centre to -0.9 at either end.
constexpr float kCentreCoefficient = -0.5f;
constexpr float kCoefficientSwing = 0.4f;

/// A cosine and a sine from a rotation, whose radius is pulled back to 1 at every step.
class QuadratureOscillator {
public:
    /// The step is held below 1.8315 (about 0.3685 cycles): from there on, even from where a reset leaves it, the
    /// correction of the radius no longer pulls it back and the rotation overflows.
    void setCyclesPerStep(float cycles) {
        constexpr float kLargestIncrement = 1.8314f;
        increment = hardClip(2.0f * std::sin(cycles * kPi), kLargestIncrement);
    }

    void reset() {
        first = 1.0f;
        second = 0.0f;
    }

    bool isFinite() const { return std::isfinite(first + second); }

    Stereo next() {
        first += increment * second;
        second -= increment * first;
        const float correction = 1.5f - (first * first + second * second) * 0.5f;
        first *= correction;
        second *= correction;
        return {first, second};
    }

private:
    float increment = 0.0f;
    float first = 1.0f;
    float second = 0.0f;
};

/// Six first-order all-pass stages with one coefficient, and feedback around them all.
class AllPassLoop {
public:
    void reset() { stages = {}; }

    Stereo process(Stereo input, Stereo coefficient, float feedback) {
        Stereo signal = stages.back().output * feedback + input + denormalGuard;
        denormalGuard = -denormalGuard;
#pragma GCC unroll 6
        for (Stage& stage : stages) {
            stage = {signal, (signal - stage.output) * coefficient + stage.input};
            signal = stage.output;
        }
        return signal;
    }

    bool isFinite() const {
        const Stereo last = stages.back().output;
        return std::isfinite(last.left() + last.right());
    }

private:
    struct Stage {
        Stereo input;
        Stereo output;
    };

    std::array<Stage, 6> stages{};
    float denormalGuard = kDenormalGuard;
};

/// Whether the two lanes of `sweep` sum to a finite number, and the two of `loop` do: the tests of
/// `QuadratureOscillator::isFinite` and `AllPassLoop::isFinite` on the values that they look at, both at once.
bool sumsAreFinite(Stereo sweep, Stereo loop) {
    const __m128 pairs = _mm_unpacklo_ps(std::bit_cast<__m128>(sweep), std::bit_cast<__m128>(loop));
    const __m128 sums = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
    const __m128 magnitudes = _mm_andnot_ps(_mm_set1_ps(-0.0f), sums);
    // Not a number fails the comparison, as infinity does.
    constexpr int kBothLanes = 0b11;
    return (_mm_movemask_ps(_mm_cmple_ps(magnitudes, _mm_set1_ps(std::numeric_limits<float>::max()))) & kBothLanes) ==
           kBothLanes;
}

/// The all-pass coefficient for a sweep of -1..1, warped so that the notches lie alike at every sample rate.
Stereo coefficientAt(Stereo sweep, Stereo rateScale) {
    const Stereo voiced = kCentreCoefficient - abs(sweep) * kCoefficientSwing;
    const Stereo scaled = voiced * rateScale + rateScale;
    return (scaled + voiced - 1.0f) / (scaled - voiced + 1.0f);
}

/// 1 - (1 - position)^3, rounded as the polynomial in its written order, each power before its factor: it rises fast
/// and levels off at 1.
float feedbackAt(float position) {
    const float square = position * position;
    return square * position - 3.0f * square + 3.0f * position;
}

/// The quintic that is flat where it reaches 1 at 1.
Stereo saturate(Stereo input) {
    const Stereo square = input * input;
    return input * ((square * 0.375f - 1.25f) * square + 1.875f);
}

} // namespace

struct MvnPhaser::PhaserEffectSettings {
    float feedbackSmoothingMs = 20.0f;
    ParameterRange sweepHz{0.01f, 10.0f};
    float dryWetSmoothingMs = 50.0f;

    void describe(SettingsTable& table) {
        table.add("feedbackDezipperTime", feedbackSmoothingMs);
        describeRange(table, "LfoFrequency", sweepHz);
        table.add("dryWetDezipperTime", dryWetSmoothingMs);
    }
};

class MvnPhaser::Voice final : public VoiceOf<MvnPhaser, VoiceWithDryWetDezipper<>> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { rateScale = (1.0f / getSampleRate()) * kVoicingRate; }

    void setTempo(float) override { updateSpeed(); }
    void setTempoSync(bool) override { updateSpeed(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        if (index == kSpeed)
            updateSpeed();
        else if (index == kFeedback)
            feedback.setTarget(feedbackAt(value));
    }

    /// New smoothing times take effect here, not as soon as the settings change.
    void resetDsp() override {
        const PhaserEffectSettings& options = getModule().options;
        feedback.setTime(options.feedbackSmoothingMs, getSampleRate());
        dryWet.setTime(options.dryWetSmoothingMs, getSampleRate());
        VoiceOf::resetDsp();
        oscillator.reset();
        allPasses.reset();
        feedback.snap();
    }

    // Flattened, with the states copied in for the block, so that they stay in registers from frame to frame.
    [[gnu::flatten]] bool process(float** inputs, float** outputs, int offset, int count) override {
        // Both lanes of each factor, made once for the block.
        const Stereo depth = getVoiceParameter(kDepth);
        const float dirtShare = getVoiceParameter(kDirt);
        const Stereo dirt = dirtShare;
        const Stereo clean = 1.0f - dirtShare;
        const Stereo scale = rateScale;
        QuadratureOscillator sweep = oscillator;
        AllPassLoop loop = allPasses;
        Dezipper mix = dryWet;
        Dezipper amount = feedback;
        mapStereo(inputs, outputs, offset, count, [&](Stereo dry) {
            const Stereo inner = dry * kInnerLevel;
            const Stereo phases = sweep.next();
            const Stereo coefficient = coefficientAt(phases, scale);
            const Stereo shifted = loop.process(inner, coefficient, amount.next() * kLargestFeedback);
            // Behind the clipper, a loop that has overflowed would be a loud offset that never ends, and so would a
            // sweep that has. The rotation holds from where a reset leaves it at any step that it takes, but a change
            // of speed may meet it elsewhere on its circle, from where a step of 1.48103 or more can overflow it. Both
            // start again at the next frame. One test looks at both; only when it fails is each looked at alone.
            if (!sumsAreFinite(phases, shifted)) [[unlikely]] {
                if (!sweep.isFinite())
                    sweep.reset();
                if (!loop.isFinite())
                    loop.reset();
            }
            const Stereo wet = (saturate(shifted) * dirt + shifted * clean) * depth + inner;
            return blend(dry, cubicSoftClip(wet) * (1.0f / kInnerLevel), mix.next());
        });
        oscillator = sweep;
        allPasses = loop;
        dryWet = mix;
        feedback = amount;
        dryWet.settle();
        feedback.settle();
        return true;
    }

private:
    /// The sweep follows the oscillator's magnitude, which repeats twice in each turn.
    void updateSpeed() {
        const float samplePeriod = 1.0f / getSampleRate();
        oscillator.setCyclesPerStep(samplePeriod * (getModule().sweepHzAt(getVoiceParameter(kSpeed)) * 0.5f));
    }

    QuadratureOscillator oscillator;
    AllPassLoop allPasses;
    Dezipper feedback;
    float rateScale = 1.0f;
};

MvnPhaser::MvnPhaser(const ModuleContext& context) : MvnEffect(context), options(addSettings<PhaserEffectSettings>()) {
    const auto speedText = [this](float value) {
        return isTempoSynced() ? tempoSyncedText(value) : fmt::format("{:.2f} Hz", sweepHzAt(value));
    };
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Speed",
         .defaultValue = 0.5f,
         .text = speedText,
         .range = following(options.sweepHz),
         .normalize = [this](float hz) { return std::sqrt(std::sqrt(clampUnit(positionIn(options.sweepHz, hz)))); }},
        {.name = "Depth", .defaultValue = 0.5f},
        {.name = "Feedback", .defaultValue = 0.5f},
        {.name = "Dirt"},
    });
}

float MvnPhaser::sweepHzAt(float value) const {
    // The span is multiplied by the position four times over, before the lowest speed is added.
    const float spanHz = options.sweepHz.max - options.sweepHz.min;
    return isTempoSynced() ? tempoSyncedRate(value) : spanHz * value * value * value * value + options.sweepHz.min;
}

std::unique_ptr<Fendrel::IVoiceManager> MvnPhaser::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
