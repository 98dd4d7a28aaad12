// A parameter type turns a normalised value, 0..1, into what people see, and typed text back into such a value.
// Types are constants shared by all instances, so any thread may use them. Only the text operations allocate.
#pragma once

#include "dsp/maths/Clamp.h"

#include <span>
#include <string>
#include <string_view>

namespace Nimb::T7M {

using Fendrel::Dsp::clampUnit;

enum class kvParameterKind {
    linear = 1,
    squared = 2,
    biSquared = 3,
    power = 4,
    decibels = 6,
    cutBoost = 7,
    exponential = 8,
    integer = 10,
    percent = 11,
    biPercent = 12,
    pan = 13,
    onOff = 14,
    choice = 17,
};

class kvParameterType {
public:
    /// The mode of `nudge` that takes large steps.
    static constexpr int kCoarseNudge = 2;

    virtual ~kvParameterType() = default;

    virtual kvParameterKind getKind() const = 0;
    /// The value in the parameter's unit.
    virtual float toPlain(float value) const = 0;
    virtual std::string getValueText(float value) const = 0;
    virtual std::string getUnitText(float /*value*/) const { return unit; }
    /// The value text, a blank and the unit text; empty when the value text is.
    std::string getDisplayText(float value) const;
    /// The normalised value that a typed text stands for; `current` when it cannot be read.
    virtual float fromText(std::string_view text, float current) const = 0;
    virtual float nudge(float value, int delta, int mode) const;

    /// Always one of the type's steps, whatever the value.
    int toStep(float value) const;
    float fromStep(int step) const;
    /// The number of steps above the first; 0 for a continuous type.
    int getStepCount() const { return stepCount; }
    int getFirstStep() const { return firstStep; }
    virtual std::span<const std::string> getChoices() const { return {}; }

    /// The normalised range, which is the same for every type.
    float getMinimum() const { return 0.0f; }
    float getMaximum() const { return 1.0f; }
    const char* getFormat() const { return format; }
    const char* getUnit() const { return unit; }
    int getFlags() const { return flags; }
    void setFlags(int newFlags) { flags = newFlags; }

protected:
    kvParameterType(const char* unit, const char* format) : format(format), unit(unit != nullptr ? unit : "") {}

    /// The printf format of the value text.
    const char* format;
    const char* unit;
    int firstStep = 0;
    int stepCount = 0;
    int flags = 1;
};

/// What a time or a rate shows, which its Sync switches: `synced` while that is on, `free` otherwise.
inline const kvParameterType& typeForSync(bool isSynced, const kvParameterType& synced, const kvParameterType& free) {
    return isSynced ? synced : free;
}

} // namespace Nimb::T7M
