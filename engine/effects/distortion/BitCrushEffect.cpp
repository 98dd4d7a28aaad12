/*
 * Reduces the resolution of a stereo signal by cutting each sample towards zero onto a grid, then
 * blends the result with the dry signal. `Options` converts parameter positions into bits and
 * gain, and the voice stores them as steps per unit and a linear factor for `process`. The
 * parameter texts use the same conversions, so what is shown agrees with what is applied.
 */
#include "engine/effects/distortion/BitCrushEffect.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "dsp/oversampling/Oversampling.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/modules/core/StereoLoop.h"

#include <fmt/format.h>

#include <utility>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// Towards zero. Unlike a conversion to integers, it holds for any magnitude.
Stereo wholePart(Stereo value) {
    constexpr float kAllWhole = 8388608.0f; // From 2^23 on a float has no fraction, so adding this one rounds.
    const Stereo magnitude = abs(value);
    // The sum rounds to the nearest whole number, so 2.7 comes back as 3, exceeds the magnitude
    // and is lowered to 2, while 2.3 comes back as 2 and stays. This needs strict float
    // arithmetic: a build that may reorder it could cancel the two constants.
    const Stereo rounded = (magnitude + kAllWhole) - kAllWhole;
    const Stereo whole = selectIfLess(magnitude, rounded, rounded - 1.0f, rounded);
    // The sign returns only here, so -2.7 becomes -2 and not -3.
    return selectIfLess(magnitude, kAllWhole, selectIfLess(value, 0.0f, -whole, whole), value);
}

} // namespace

struct BitCrushEffect::Options {
    /// Gives the low resolutions more of the travel.
    bool lowresScaling = false;
    float maxGainDb = 18.0f;
    bool oversample = false;
    float dryWetSmoothingMs = 50.0f;

    void describe(SettingsTable& table) {
        table.add("lowresScaling", lowresScaling);
        table.add("maxGain", maxGainDb, -kDecibelLimit, kDecibelLimit);
        table.add("oversample", oversample);
        table.add("dryWetDezipperTime", dryWetSmoothingMs);
    }

    /// A switch may also be a number, which is on unless it is 0.
    void afterRead(const mvnjson::value& state) {
        for (const auto& [key, option] : {std::pair<const char*, bool*>("lowresScaling", &lowresScaling),
                                          std::pair<const char*, bool*>("oversample", &oversample)}) {
            if (const mvnjson::value& given = state.get(key); given.isNumeric())
                *option = given.asDouble() != 0.0;
        }
    }

    float bitsAt(float value) const {
        // The exponent spans 0 to log2 of 24, so the travel runs from 1 bit to 24. Position 0.5
        // gives about 4.9 bits, or about 2.2 with `lowresScaling`, which squares the position
        // first.
        constexpr float kLog2OfMostBits = 4.5849624f;
        return std::exp2((lowresScaling ? value * value : value) * kLog2OfMostBits);
    }

    // `maxGainDb` may be negative, and the parameter then turns the signal down.
    float gainAt(float value) const { return dbToLinear(value * maxGainDb); }
};

class BitCrushEffect::Voice final : public VoiceOf<BitCrushEffect, VoiceWithDryWetDezipper<>> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override { dryWet.setTime(options.dryWetSmoothingMs, getSampleRate()); }
    void reservedVoiceHook20() override { resetDsp(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        if (index == kBits)
            stepsPerUnit = std::exp2(options.bitsAt(value));
        else if (index == kGain)
            gain = options.gainAt(value);
    }

    void resetDsp() override {
        VoiceOf::resetDsp();
        oversampler.reset();
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // With 4 steps per unit, 0.9 becomes 3.6, then 3, then 0.75. Anything smaller than one
        // step becomes 0.
        const auto quantise = [steps = stepsPerUnit, step = 1.0f / stepsPerUnit](Stereo frame) {
            return wholePart(frame * steps) * step;
        };
        // Taking the crusher as an argument lets the option be tested once per block instead of
        // once per frame. Without oversampling the gain is divided out again and only moves the
        // signal against the grid: at 4 steps per unit, 0.2 alone gives 0, but with a gain of 2 it
        // gives 0.25 / 2 = 0.125.
        const auto render = [&](auto crush) {
            mapStereo(inputs, outputs, offset, count,
                      [&](Stereo dry) { return blend(dry, crush(dry * gain), dryWet.next()); });
        };

        // Oversampled, the gain stays in the signal. Presets are levelled for that.
        if (options.oversample)
            render([&](Stereo frame) { return oversampler.process(frame, quantise); });
        else
            render([&, inverseGain = 1.0f / gain](Stereo frame) { return quantise(frame) * inverseGain; });
        dryWet.settle();
        return true;
    }

private:
    const Options& options = getModule().options;
    Fendrel::Oversample8X<Stereo> oversampler;
    float stepsPerUnit = 2.0f;
    float gain = 1.0f;
};

BitCrushEffect::BitCrushEffect(const ModuleContext& context) : MvnEffect(context), options(addSettings<Options>()) {
    // The texts read `options` at the time they are called, so they follow settings that change
    // after construction.
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Bits",
         .defaultValue = 0.5f,
         .text = [this](float value) { return fmt::format("{:.2f}", options.bitsAt(value)); }},
        {.name = "Gain", .text = [this](float value) { return gainText(options.gainAt(value)); }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> BitCrushEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
