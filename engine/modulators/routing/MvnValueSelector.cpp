/*
 * Spreads one value over a row of outputs. Nothing is stored for each output: the voice keeps the
 * value, and outputAt() works out the level of the output that is being read. The mode chooses
 * between a single lit output, a linear fade and a fade bent by a sine. The text of the parameter
 * uses the same choice of output as the single mode, so the two agree.
 */
#include "engine/modulators/routing/MvnValueSelector.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/FastSine.h"
#include "engine/modulators/common/ValueText.h"
#include "engine/modulators/routing/ValueVoice.h"

#include <algorithm>

namespace Mvn {

struct MvnValueSelector::Options {
    /// Any other mode leaves all outputs at 0.
    enum : std::int64_t { kOneAtATime, kLinearFade, kEqualPowerFade };
    static constexpr std::int64_t kMostOutputs = 1024;

    std::int64_t numOutputs = 4;
    std::int64_t mode = kOneAtATime;
    bool showsOutputName = false;

    void describe(SettingsTable& table) {
        // At least one output is needed, since the fades multiply by the number of outputs less
        // one.
        table.add("nsteps", numOutputs, 1, kMostOutputs);
        table.add("interpolationMode", mode);
        table.add("displayCurrentOutput", showsOutputName);
    }

    int strongestOutput(float value) const {
        // Cuts 0..1 into equal parts: with 4 outputs, 0.3 gives 1.2 and so output 1. Value 1 gives
        // 4, one past the last output, hence the clamping.
        if (mode == kOneAtATime)
            return Fendrel::Dsp::clampedIndex(value * static_cast<float>(numOutputs), numOutputs);
        // In a fade, output k peaks at k / (n - 1), so equal parts would not do. With 4 outputs,
        // value 0.2 is position 0.6, where output 1 leads with 0.6, though the rule above would
        // name output 0.
        return Fendrel::Dsp::choiceIndex(value, numOutputs);
    }

    /// Output g takes 1 - f and output g + 1 takes f, where g and f are the whole and fractional parts of
    /// value x (n - 1). The fraction is taken directly, so that a small one reaches output 1 unrounded.
    float shareOf(int output, float value) const {
        // The clamp keeps the position from going negative, so the cast below rounds down. With 4
        // outputs, value 0.5 gives 1.5, and outputs 1 and 2 get half each. A single output always
        // gets 1.
        const float position = std::clamp(value, 0.0f, 1.0f) * static_cast<float>(numOutputs - 1);
        const int lower = static_cast<int>(position);
        const float fraction = position - static_cast<float>(lower);
        if (output == lower)
            return 1.0f - fraction;
        return output == lower + 1 ? fraction : 0.0f;
    }
};

MvnValueSelector::MvnValueSelector(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    addParameters<kFirstModulatorParameter, kParameterCount>(
        {{.name = "Value", .text = [this](float value) { return valueText(value); }}});
}

int MvnValueSelector::getNumModulationOutputs() const {
    return static_cast<int>(options.numOutputs);
}

std::string MvnValueSelector::getDefaultOutputName(int output) const {
    return numberedOutputName(output);
}

float MvnValueSelector::outputAt(int output, float value) const {
    switch (options.mode) {
    case Options::kOneAtATime:
        return output == options.strongestOutput(value) ? 1.0f : 0.0f;
    case Options::kLinearFade:
        return options.shareOf(output, value);
    case Options::kEqualPowerFade:
        // The shares f and 1 - f become the sine and cosine of one angle, whose squares add up to
        // 1. Halfway, both outputs are at about 0.707 rather than 0.5.
        return fastSinHalfPi(options.shareOf(output, value));
    default:
        return 0.0f;
    }
}

std::unique_ptr<Fendrel::IVoiceManager> MvnValueSelector::createVoiceManager() {
    return makeVoices<ValueVoice<MvnValueSelector>>(*this);
}

std::string MvnValueSelector::valueText(float value) const {
    // In a fade this names the nearer of the two neighbours, although both may be sounding.
    return options.showsOutputName ? getOutputName(options.strongestOutput(value)) : percentText(kValue, value);
}

} // namespace Mvn
