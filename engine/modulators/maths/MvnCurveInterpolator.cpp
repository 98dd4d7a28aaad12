/*
 * Computes an output from "Input" by reading a curve through evenly spaced level parameters,
 * either in straight lines or as a cubic spline. Options::compute does the work and gets the
 * levels through a callable. The voice passes its own parameters at each tick, while the text of
 * "Input" passes the module's, so both follow the same curve.
 */
#include "engine/modulators/maths/MvnCurveInterpolator.h"

#include "dsp/maths/Shapers.h"
#include "engine/modulators/common/ValueText.h"

#include <algorithm>

namespace Mvn {
namespace {

using Fendrel::Dsp::clampUnit;

constexpr int kMostLevels = 16;

/// The Catmull-Rom spline between `from` and `to`.
float spline(float before, float from, float to, float after, float fraction) {
    // Fraction 0 gives `from` and fraction 1 gives `to`, so neighbouring pieces meet. For the
    // points 0, 0, 1, 1 at 0.5, cubic is -2, square is 3 and the result is 0.5.
    const float cubic = 3.0f * (from - to) + after - before;
    const float square = 2.0f * before - 5.0f * from + 4.0f * to - after;
    return from + 0.5f * fraction * ((to - before) + fraction * (square + fraction * cubic));
}

} // namespace

struct MvnCurveInterpolator::Options {
    /// Any other mode is cubic with ends that keep their slope.
    enum : std::int64_t { kLinear, kCubicWithHeldEnds };

    std::int64_t mode = kLinear;
    std::int64_t numLevels = kMostLevels;
    bool showsTargetText = false;

    void describe(SettingsTable& table) {
        table.add("interpolationMode", mode);
        table.add("npts", numLevels, 2, kMostLevels);
        table.add("dt", showsTargetText);
    }

    /// Presets hold these two with a decimal point, and older ones without: either kind is taken.
    void afterRead(const mvnjson::value& state) {
        state.read("interpolationMode", mode);
        state.read("npts", numLevels);
        // These reads go past the limits given in describe, so the range is applied here. At least
        // two levels are needed for a piece of curve.
        numLevels = std::clamp<std::int64_t>(numLevels, 2, kMostLevels);
    }

    void afterWrite(mvnjson::value& state) const {
        state["interpolationMode"] = static_cast<double>(mode);
        state["npts"] = static_cast<double>(numLevels);
    }

    /// `parameter` answers the value of a parameter index.
    float compute(float input, auto parameter) const {
        const auto level = [&](int index) { return parameter(kFirstLevel + index); };
        const int last = static_cast<int>(numLevels) - 1;
        // With 16 levels an input of 0.5 gives position 7.5, which is halfway between levels 7 and
        // 8.
        const float position = input * static_cast<float>(last);
        const int index = static_cast<int>(position);
        // An input of 1 lands on the last level, which has no right neighbour to read.
        if (index >= last)
            return level(last);

        const float fraction = position - static_cast<float>(index);
        const float from = level(index);
        const float to = level(index + 1);
        if (mode == kLinear)
            return Fendrel::Dsp::blend(from, to, fraction);

        // The first and last pieces lack an outer neighbour. For levels 0.2 and 0.5 at the start,
        // the imagined one is 0.2 with held ends and otherwise -0.1, which continues the slope.
        const float before = index > 0 ? level(index - 1) : beyond(from, to);
        const float after = index + 1 < last ? level(index + 2) : beyond(to, from);
        // The spline can pass beyond its levels: 0, 1, 1, 0 gives 1.125 in the middle, which is
        // cut to 1.
        return clampUnit(spline(before, from, to, after, fraction));
    }

    /// The level that is imagined past an end of the curve.
    float beyond(float end, float neighbour) const { return mode == kCubicWithHeldEnds ? end : 2.0f * end - neighbour; }
};

class MvnCurveInterpolator::Voice final : public VoiceOf<MvnCurveInterpolator, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void sourceHook() override {
        const auto parameter = [this](int index) { return getVoiceParameter(index); };
        output = getModule().options.compute(parameter(kInput), parameter);
    }
};

MvnCurveInterpolator::MvnCurveInterpolator(const ModuleContext& context)
    : MvnModulator(context), options(addSettings<Options>()) {
    addParameters<kInput, kFirstLevel>({{.name = "Input", .text = [this](float input) { return inputText(input); }}});
    for (int level = 0; level < kMostLevels; ++level) {
        // The defaults rise from 0 to 1 over all sixteen levels, so a linear curve of that size
        // returns its input. A smaller count uses the first levels unscaled: with four, the curve
        // ends at 0.2.
        const float onStraightLine = static_cast<float>(level) / (kMostLevels - 1);
        addParameters({{.name = "Level" + std::to_string(level + 1), .defaultValue = onStraightLine}});
    }
}

std::unique_ptr<Fendrel::IVoiceManager> MvnCurveInterpolator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

std::string MvnCurveInterpolator::inputText(float input) const {
    if (!options.showsTargetText)
        return percentText(kInput, input);
    // Clamped here because these are the module's values and not those of a voice.
    const auto parameter = [this](int index) { return clampUnit(getParameter(index)); };
    return linkedTargetText(*this, 0, options.compute(input, parameter));
}

} // namespace Mvn
