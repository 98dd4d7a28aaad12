#include "effects-library/framework/ParameterType.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

/// The share of the range that one coarse or fine nudge moves.
constexpr float kCoarseNudgeStep = 0.05f;
constexpr float kFineNudgeStep = 0.005f;

} // namespace

std::string kvParameterType::getDisplayText(float value) const {
    const std::string text = getValueText(value);
    return text.empty() ? text : text + ' ' + getUnitText(value);
}

float kvParameterType::nudge(float value, int delta, int mode) const {
    return clampUnit(value + static_cast<float>(delta) * (mode == kCoarseNudge ? kCoarseNudgeStep : kFineNudgeStep));
}

int kvParameterType::toStep(float value) const {
    return firstStep + static_cast<int>(std::lround(static_cast<float>(stepCount) * clampUnit(value)));
}

float kvParameterType::fromStep(int step) const {
    if (step <= firstStep)
        return 0.0f;
    if (step >= firstStep + stepCount)
        return 1.0f;
    return static_cast<float>(step - firstStep) / static_cast<float>(stepCount);
}

} // namespace Nimb::T7M
