// The parameter types that take whole steps: numbers, switches and lists of choices.
#pragma once

#include "effects-library/framework/ParameterType.h"

#include <vector>

namespace Nimb::T7M {

/// The whole numbers from `first` to `first + steps`.
class kvParameterTypeInt : public kvParameterType {
public:
    kvParameterTypeInt(int first, int steps, const char* unit = "", const char* format = "%d", int coarseStep = 1);

    kvParameterKind getKind() const override { return kvParameterKind::integer; }
    float toPlain(float value) const override { return static_cast<float>(toStep(value)); }
    std::string getValueText(float value) const override;
    float fromText(std::string_view text, float current) const override;
    float nudge(float value, int delta, int mode) const override;

private:
    int coarseStep;
};

class kvParameterTypeOnOff : public kvParameterTypeInt {
public:
    kvParameterTypeOnOff() : kvParameterTypeInt(0, 1) {}

    kvParameterKind getKind() const override { return kvParameterKind::onOff; }
    std::string getValueText(float value) const override { return value > 0.5f ? "On" : "Off"; }
    float fromText(std::string_view text, float current) const override;
};

/// A list such as "Peak|RMS|Opto". Typed text selects the choice that it matches best.
class kvParameterTypeString : public kvParameterTypeInt {
public:
    /// A negative `steps` gives every choice one step.
    explicit kvParameterTypeString(std::string_view choiceList, int steps = -1);

    void setChoices(std::string_view choiceList, int steps);

    kvParameterKind getKind() const override { return kvParameterKind::choice; }
    std::string getValueText(float value) const override;
    float fromText(std::string_view text, float current) const override;
    std::span<const std::string> getChoices() const override { return choices; }

private:
    std::vector<std::string> choices;
};

} // namespace Nimb::T7M
