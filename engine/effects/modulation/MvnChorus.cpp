#include "engine/effects/modulation/MvnChorus.h"

#include "dsp/delay/StereoDelayLine.h"
#include "dsp/generators/SimpleLfo.h"
#include "dsp/maths/FastSine.h"
#include "dsp/maths/Units.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/effects/common/FeedbackInsert.h"
#include "engine/modules/core/StereoLoop.h"

#include <fmt/format.h>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kLongestDelayMs = 10000.0f;
constexpr int kShortestLineFrames = 4;
constexpr float kDepthSmoothingMs = 200.0f;
constexpr float kLargestCrossGain = 0.75f;
/// The loudest input that stays finite on its way out: the notch can give 4 times its input, the cross gain takes 0.75
/// of that from the delayed side, and the mix takes the dry signal from the 4 times of the wet one.
constexpr float kLoudestHeldInput = 6.8e37f;
/// Speed runs on a quarter of the square of its position, squared again: v^4 / 16 of the rate range.
constexpr float kSpeedSquareScale = 0.25f;

/// Two zeros and no poles. With a radius of 0 it changes nothing; with 1 it removes its frequency.
class TwoZeroNotch {
public:
    void tune(float frequencyRatio, float radius) {
        const float cosine = fastSinHalfPi3(4.0f * clampTo(frequencyRatio, 0.0f, kMaxCutoffRatio) + 1.0f);
        previousGain = 2.0f * radius * cosine;
        olderGain = radius * radius;
    }

    void reset() { previous = older = 0.0f; }

    Stereo process(Stereo input) {
        const Stereo output = input - previousGain * previous + olderGain * older;
        older = previous;
        previous = input;
        return output;
    }

private:
    float previousGain = 0.0f;
    float olderGain = 0.0f;
    Stereo previous;
    Stereo older;
};

} // namespace

struct MvnChorus::ChorusSettings {
    ParameterRange delayMs{1.0f, 60.0f};
    ParameterRange speedHz{0.1f, 20.0f};
    ParameterRange toneHz{1000.0f, 11000.0f};
    float dryWetSmoothingMs = 50.0f;

    void describe(SettingsTable& table) {
        describeRange(table, "DelayTime", delayMs, {0.0f, kLongestDelayMs});
        describeRange(table, "LfoSpeed", speedHz);
        describeRange(table, "Cutoff", toneHz);
        table.add("dryWetDezipperTime", dryWetSmoothingMs);
    }

    /// The control covers only the first sixteenth of the range. Presets are made for that.
    float speedAt(float value) const {
        const float square = kSpeedSquareScale * value * value;
        return valueIn(speedHz, square * square);
    }

    float toneAt(float value, float sampleRate) const {
        return clampTo(valueIn(toneHz, value), 1.0f, 0.5f * sampleRate);
    }
};

class MvnChorus::Voice final : public VoiceOf<MvnChorus, VoiceWithDryWetDezipper<>> {
public:
    using VoiceOf::VoiceOf;

    /// No delay is longer than half of the time that "Intensity" selects. The lines hold all of that time and never
    /// shrink, so a sweep that was set under earlier settings stays inside them too.
    void prepare() override {
        const float sampleRate = getSampleRate();
        const float longestMs = std::max(options.delayMs.min, options.delayMs.max);
        lines.growTo(std::max(lineFramesPerMs(longestMs, sampleRate), kShortestLineFrames));
        depth.setTime(kDepthSmoothingMs, sampleRate);
        dryWet.setTime(options.dryWetSmoothingMs, sampleRate);
    }

    void reservedVoiceHook20() override { dryWet.snap(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        const float sampleRate = getSampleRate();
        switch (index) {
        case kSpeed:
            lfo.setCyclesPerStep(options.speedAt(value) / sampleRate);
            break;
        case kIntensity:
            largestSweepFrames =
                static_cast<float>(lineFramesPerMs(valueIn(options.delayMs, value), sampleRate) - 1) * 0.5f - 1.0f;
            break;
        case kDepth:
            depth.setTarget(0.5f * value);
            break;
        case kTone:
            toneRatio = options.toneAt(value, sampleRate) / sampleRate;
            [[fallthrough]];
        case kToneQ:
            notch.tune(toneRatio, getVoiceParameter(kToneQ));
            break;
        }
    }

    /// The LFO runs on, and the sweep grows again from nothing.
    void resetDsp() override {
        VoiceOf::resetDsp();
        lines.clear();
        notch.reset();
        const float wantedDepth = depth.getTarget();
        depth.snapTo(0.0f);
        depth.setTarget(wantedDepth);
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float crossGain = kLargestCrossGain * getVoiceParameter(kCrossMix);
        const FeedbackInsert insert(*this);
        const bool usableInput = isUsableStereo(inputs, offset, count, kLoudestHeldInput);
        mapStereo(inputs, outputs, offset, count, [&](Stereo input) {
            const Stereo dry = input + denormalGuard;
            lines.write(dry);
            const Stereo delayed = lines.readInterpolated(nextDelayFrames());
            const Stereo crossing = notch.process(insert.process(delayed)).swapped();
            return blend(dry, delayed - crossGain * crossing, dryWet.next());
        });
        // The depth is never settled: its last step to the target would be a jump in the delays.
        dryWet.settle();
        denormalGuard = -denormalGuard;
        // The lines would give back a sample that was not finite for their length.
        if (!usableInput) {
            lines.clear();
            notch.reset();
        }
        return true;
    }

private:
    Stereo nextDelayFrames() {
        const float triangle = lfo.next();
        return Stereo(1.0f + triangle, 1.0f - triangle) * (depth.next() * largestSweepFrames) + 1.0f;
    }

    const ChorusSettings& options = getModule().options;
    StereoDelayLine lines;
    SimpleLfo lfo{{}, LfoShape::Triangle};
    Dezipper depth;
    TwoZeroNotch notch;
    Stereo denormalGuard{-kDenormalGuard, kDenormalGuard};
    float largestSweepFrames = 0.0f;
    float toneRatio = 0.0f;
};

MvnChorus::MvnChorus(const ModuleContext& context) : MvnEffect(context), options(addSettings<ChorusSettings>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Speed",
         .defaultValue = 0.5f,
         .text = [this](float value) { return fmt::format("{:.2f} Hz", options.speedAt(value)); }},
        {.name = "Intensity", .defaultValue = 0.5f},
        {.name = "Depth", .defaultValue = 0.5f},
        {.name = "Tone",
         .defaultValue = 0.5f,
         .text = [this](float value) { return Fendrel::formatFrequency(options.toneAt(value, getSampleRate())); }},
        {.name = "Cross-mix", .defaultValue = 0.5f},
        {.name = "Tone Q"},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> MvnChorus::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
