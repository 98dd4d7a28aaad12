#include "engine/effects/time/MvnFractalDelay.h"

#include "dsp/delay/StereoDelayLine.h"
#include "dsp/maths/Units.h"
#include "engine/effects/common/FeedbackInsert.h"
#include "engine/modules/core/StereoLoop.h"

#include <limits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kLineMs = 60.0f;
constexpr float kLargestFeedback = 0.99f;
/// The sweep's corner stays just below half the rate, where the warping tangent would grow without bound.
constexpr float kHighestCutoffRatio = 0.4999f;
/// "Cutoff" sets the sweep's corner from 0.1 to 10 Hz, on the square of its position.
constexpr float kLowestSweepHz = 0.1f;
constexpr float kHighestSweepHz = 10.0f;
/// The loudest input that the loop holds: at a feedback of 0.99 the lines reach 100 times the input, and reading
/// between two of them of opposite sign must not overflow.
constexpr float kLoudestHeldInput = 1.7e36f;

/// `value` in the lanes where `tested` is finite, and 0 in the others.
Stereo whereFinite(Stereo tested, Stereo value) {
    return selectIfLess(abs(tested), std::numeric_limits<float>::infinity(), value, 0.0f);
}

/// The trapezoidal one-pole low-pass that turns the input into the sweep. A sample that is not finite restarts it.
class SweepFilter {
public:
    void setCutoff(float cutoffRatio) {
        warped = static_cast<float>(std::tan(std::numbers::pi * clampTo(cutoffRatio, 0.0f, kHighestCutoffRatio)));
        scale = 1.0f / (warped + 1.0f);
    }

    void reset() { state = 0.0f; }

    Stereo process(Stereo input) {
        const Stereo output = (warped * input + state) * scale;
        state = whereFinite(output, (output + output) - state);
        return whereFinite(output, output);
    }

private:
    float warped = 0.0f;
    float scale = 1.0f;
    Stereo state;
};

} // namespace

struct MvnFractalDelay::FractalDelaySettings {
    float dryWetSmoothingMs = 50.0f;

    void describe(SettingsTable& table) { table.add("dryWetDezipperTime", dryWetSmoothingMs); }
};

class MvnFractalDelay::Voice final : public VoiceOf<MvnFractalDelay, VoiceWithDryWetDezipper<>> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        const int frames = lineFramesPerMs(kLineMs, getSampleRate());
        lines.growTo(frames);
        largestDepthFrames = static_cast<float>(frames - 1) * 0.5f - 1.0f;
        dryWet.setTime(getModule().options.dryWetSmoothingMs, getSampleRate());
    }

    void reservedVoiceHook20() override { dryWet.snap(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        if (index == kCutoff)
            sweepFilter.setCutoff(blend(kLowestSweepHz, kHighestSweepHz, value * value) / getSampleRate());
    }

    void resetDsp() override {
        VoiceOf::resetDsp();
        lines.clear();
        sweepFilter.reset();
        delayed = 0.0f;
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float depthFrames = getVoiceParameter(kDepth) * largestDepthFrames;
        const float feedback = (2.0f * getVoiceParameter(kFeedback) - 1.0f) * kLargestFeedback;
        const float spread = getVoiceParameter(kStereoSpread);
        const FeedbackInsert insert(*this);
        const bool usableInput = isUsableStereo(inputs, offset, count, kLoudestHeldInput);
        mapStereo(inputs, outputs, offset, count, [&](Stereo input) {
            const Stereo dry = input + denormalGuard;
            const Stereo recorded = insert.process(blend(delayed, delayed.swapped(), spread)) * feedback + dry;
            // Nothing clips this loop, so a sample that is not finite would circle in it for ever.
            lines.write(whereFinite(recorded, recorded));
            delayed = lines.readInterpolated((hardClip(sweepFilter.process(dry)) + 1.0f) * depthFrames + 1.0f);
            return blend(dry, delayed, dryWet.next());
        });
        dryWet.settle();
        denormalGuard = -denormalGuard;
        // A finite sample too loud for sound would leave the lines giving infinities for as long as it circles.
        if (!usableInput)
            resetDsp();
        return true;
    }

private:
    StereoDelayLine lines;
    SweepFilter sweepFilter;
    /// What the lines gave for the previous frame.
    Stereo delayed;
    Stereo denormalGuard{-kDenormalGuard, kDenormalGuard};
    float largestDepthFrames = 0.0f;
};

MvnFractalDelay::MvnFractalDelay(const ModuleContext& context)
    : MvnEffect(context), options(addSettings<FractalDelaySettings>()) {
    addTransportSettings();
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Cutoff", .defaultValue = 0.2f},
        {.name = "Depth", .defaultValue = 0.5f},
        {.name = "Feedback", .bipolar = true},
        {.name = "Stereo Spread"},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnFractalDelay::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
