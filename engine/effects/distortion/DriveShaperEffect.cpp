/*
 * Bends a stereo signal along a soft curve whose centre can be shifted, so that the two halves of
 * a wave distort differently. BiasedClipper turns drive and bias into a ready shape once, and both
 * the voice's sample loop and the displayed curve evaluate that one formula. The shape has no
 * memory between samples, so the voice holds no signal state that would need a reset.
 */
#include "engine/effects/distortion/DriveShaperEffect.h"

#include "dsp/maths/FastSine.h"
#include "dsp/maths/Shapers.h"
#include "engine/base/display/ComputedCurve.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// The drive runs from 1 to 100 on the square of its position.
constexpr float kDriveSpan = 99.0f;
/// The bias leans by the cube of its distance from the centre, up to 0.5 either way.
constexpr float kBiasScale = 4.0f;

/// It maps 0 to 0, and whichever of -1 and 1 swings further to full scale.
class BiasedClipper {
public:
    // The initialiser list sets drive before the body runs, because clip() reads it. With drive
    // value 0 and bias value 1, drive is 1 and bias 0.5: clip gives 0.6 at 1.5, 0.333 at rest and
    // -0.333 at -0.5. The larger swing is 0.667, so the gain is 1.5; an input of -1 leaves at -1,
    // and 1 at 0.4.
    BiasedClipper(float driveValue, float biasValue) : drive(driveValue * driveValue * kDriveSpan + 1.0f) {
        const float lean = biasValue - 0.5f;
        bias = lean * lean * lean * kBiasScale;
        restingLevel = clip(bias);
        outputGain = 1.0f / std::max(clip(bias + 1.0f) - restingLevel, restingLevel - clip(bias - 1.0f));
    }

    template <typename Sample>
    Sample operator()(Sample input) const {
        return (clip(input + bias) - restingLevel) * outputGain;
    }

private:
    template <typename Sample>
    Sample clip(Sample input) const {
        using std::abs;
        return input * drive / (abs(input) * drive + 1.0f);
    }

    float drive = 1.0f;
    float bias = 0.0f;
    float restingLevel = 0.0f;
    float outputGain = 1.0f;
};

} // namespace

class DriveShaperEffect::Voice final : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    void handleParameterChange(int index, float) override {
        // The clipper is rebuilt whole, since its resting level and output gain depend on both
        // values.
        if (index == kDrive || index == kBias)
            clipper = {getVoiceParameter(kDrive), getVoiceParameter(kBias)};
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        mapStereo(inputs, outputs, offset, count, [shape = clipper, mix = getVoiceParameter(kDryWet)](Stereo dry) {
            return blend(dry, shape(dry), mix);
        });
        return true;
    }

private:
    BiasedClipper clipper{0.5f, 0.5f};
};

DriveShaperEffect::DriveShaperEffect(const ModuleContext& context) : ModuleWithCurve(context) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Drive", .defaultValue = 0.5f},
        {.name = "Bias", .defaultValue = 0.5f, .bipolar = true},
    });
    addCurveParameters({kDrive, kBias});
}

std::unique_ptr<Fendrel::IVoiceManager> DriveShaperEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

std::unique_ptr<Fendrel::SampleProvider> DriveShaperEffect::createCurve(int numPoints, int) const {
    return std::make_unique<Fendrel::ComputedCurve>(numPoints, [this](std::span<float> points) {
        const BiasedClipper shape(getLimitedParameter(kDrive), getLimitedParameter(kBias));
        float quarterTurns = 0.0f;
        for (float& point : points) {
            point = shape(fastSinHalfPi3(quarterTurns));
            // With 256 points the step is 1/64 of a quarter turn, and the last point stops one
            // step short of the full period.
            quarterTurns += 4.0f / static_cast<float>(points.size());
        }
    });
}

} // namespace Mvn
