#include "engine/effects/distortion/QuarlDriveEffect.h"

#include "dsp/maths/Shapers.h"
#include "dsp/oversampling/Oversampling.h"
#include "engine/base/display/ComputedCurve.h"
#include "engine/modules/core/StereoLoop.h"

#include <type_traits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// Drive runs from 1 to 10 across its range.
constexpr float kDriveSpan = 9.0f;
/// Below this drive, compared in double precision, the effect steps aside and the signal passes bit for bit.
constexpr double kLeastActiveDrive = 1.05;

class Saturator {
public:
    explicit Saturator(float driveValue)
        : drive(1.0f + kDriveSpan * driveValue), outputGain(fullScaleOutput(drive) / nearTanh(drive)) {}

    /// With hardly any drive, the effect steps aside.
    bool isActive() const { return static_cast<double>(drive) >= kLeastActiveDrive; }

    template <typename Sample>
    Sample operator()(Sample input) const {
        return nearTanh(input * drive) * outputGain;
    }

private:
    /// Within 0.0005 of tanh up to 4. It peaks at 1 near 4.64, and falls slowly from there. The sample loop multiplies
    /// by the nearest float to 1/24 where a single value, such as the output gain or a point of the curve, divides.
    template <typename Sample>
    static Sample nearTanh(Sample x) {
        const Sample square = x * x;
        Sample twentyFourth;
        if constexpr (std::is_same_v<Sample, float>)
            twentyFourth = square / 24.0f;
        else
            twentyFourth = square * 0.041666668f;
        return ((square + 70.0f) * square + 600.0f) * x /
               (((twentyFourth + 11.0f) * square + 270.0f) * square + 600.0f);
    }

    static float fullScaleOutput(float drive) {
        const float square = drive * drive;
        return 0.999996f - 0.2979094f * drive + 0.05881076f * square - 0.005281829f * (square * drive) +
               0.0001783854f * (square * square);
    }

    float drive = 1.0f;
    float outputGain = 1.0f;
};

} // namespace

struct QuarlDriveEffect::Options {
    /// How often the rate is doubled. A change takes effect with the next set of voices.
    std::int64_t doublings = 0;

    void describe(SettingsTable& table) { table.add("oversample", doublings); }
};

template <typename Oversampler>
class QuarlDriveEffect::Voice final : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    void handleParameterChange(int index, float value) override {
        if (index == kDrive)
            saturator = Saturator(value);
    }

    void resetDsp() override { oversampler.reset(); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        if (!saturator.isActive()) {
            passThrough(inputs, outputs, offset, count);
            return true;
        }
        mapStereo(inputs, outputs, offset, count,
                  [this, saturate = saturator, mix = getVoiceParameter(kDryWet)](Stereo dry) {
                      return blend(dry, oversampler.process(dry, saturate), mix);
                  });
        return true;
    }

private:
    Saturator saturator{0.0f};
    Oversampler oversampler;
};

QuarlDriveEffect::QuarlDriveEffect(const ModuleContext& context)
    : ModuleWithCurve(context), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({{.name = "Drive", .defaultValue = 0.5f}});
    addCurveParameters({kDrive});
}

std::unique_ptr<Fendrel::IVoiceManager> QuarlDriveEffect::createVoiceManager() {
    switch (options.doublings) {
    case 0:
        return makeVoices<Voice<Fendrel::OversampleNone<Stereo>>>(*this);
    case 1:
        return makeVoices<Voice<Fendrel::Oversample2X<Stereo>>>(*this);
    case 2:
        return makeVoices<Voice<Fendrel::Oversample4X<Stereo>>>(*this);
    case 3:
        return makeVoices<Voice<Fendrel::Oversample8X<Stereo>>>(*this);
    default:
        return nullptr;
    }
}

std::unique_ptr<Fendrel::SampleProvider> QuarlDriveEffect::createCurve(int numPoints, int) const {
    return std::make_unique<Fendrel::ComputedCurve>(numPoints, [this](std::span<float> points) {
        const Saturator saturate(getLimitedParameter(kDrive));
        float input = -1.0f;
        for (float& point : points) {
            point = saturate.isActive() ? saturate(input) : input;
            input += 2.0f / static_cast<float>(points.size());
        }
    });
}

} // namespace Mvn
