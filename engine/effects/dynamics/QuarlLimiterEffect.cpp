/*
 * Turns the stereo signal down by one common gain whenever the detected peak of the channels' mean
 * rises above a threshold. Parameter changes reach the voice as positions, which it converts to
 * detector times and a linear threshold. Each block then runs the detector frame by frame and
 * blends the limited signal with the dry one.
 */
#include "engine/effects/dynamics/QuarlLimiterEffect.h"

#include "dsp/dynamics/PeakDetector.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr ParameterRange kAttackMs{1.0f, 10.0f};
constexpr ParameterRange kReleaseMs{5.0f, 100.0f};
constexpr ParameterRange kThresholdDb{-24.0f, 0.0f};
constexpr float kThresholdSpanDb = kThresholdDb.max - kThresholdDb.min;
// This is ln(10) / 20, so `std::exp` of decibels times it gives a linear amplitude.
constexpr float kNepersPerDb = 0.115129255f;

} // namespace

/// Its detector is never reset.
class QuarlLimiterEffect::Voice final : public VoiceOf<QuarlLimiterEffect> {
public:
    using VoiceOf::VoiceOf;

    // The times go from milliseconds to seconds for the detector. The default threshold position
    // of 0.9375 gives -0.0625 * 24 = -1.5 dB, or about 0.841.
    void handleParameterChange(int index, float value) override {
        if (index == kAttack)
            detector.setAttack(valueIn(kAttackMs, value) * 0.001f, getSampleRate());
        else if (index == kRelease)
            detector.setRelease(valueIn(kReleaseMs, value) * 0.001f, getSampleRate());
        else if (index == kThreshold)
            threshold = std::exp((value - 1.0f) * kThresholdSpanDb * kNepersPerDb);
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        const float mix = getVoiceParameter(kDryWet);
        // The larger of level and threshold is the divisor, so the gain never exceeds 1: a level
        // of twice the threshold gives 0.5, and one below it gives 1.
        mapStereo(inputs, outputs, offset, count, [&](Stereo dry) {
            const float level = detector.process((dry.left() + dry.right()) * 0.5f);
            return blend(dry, dry * (threshold / std::max(level, threshold)), mix);
        });
        return true;
    }

private:
    Quarl::LinPeakDetector<float> detector;
    float threshold = 1.0f;
};

QuarlLimiterEffect::QuarlLimiterEffect(const ModuleContext& context) : MvnEffect(context) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Attack", .defaultValue = 1.0f, .text = timeText(kAttackMs)},
        {.name = "Release", .defaultValue = 1.0f, .text = timeText(kReleaseMs)},
        {.name = "Threshold",
         .defaultValue = 0.9375f,
         .text = [](float value) { return decibelText(valueIn(kThresholdDb, value)); }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> QuarlLimiterEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
