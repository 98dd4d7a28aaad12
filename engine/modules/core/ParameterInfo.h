#pragma once

// One row of a module's parameter table, and the value texts that many rows share. Texts allocate, so they are not for
// the audio thread.

#include "engine/base/plugin/InternalPlugin.h"

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Mvn {

/// A cell of the table: a constant, or a function for one that follows the module's settings or parameters.
template <typename T>
class ParameterTrait {
public:
    ParameterTrait(T value) : constant(value) {}
    template <std::invocable Compute>
    ParameterTrait(Compute function) : compute(std::move(function)) {}

    T get() const { return compute ? compute() : constant; }

private:
    T constant{};
    std::function<T()> compute;
};

using Fendrel::ParameterRange;
using ParameterText = std::function<std::string(float value)>;

struct ParameterInfo {
    std::string name{};
    float defaultValue = 0.0f;
    /// A percentage when there is none.
    ParameterText text{};
    /// Whether 0.5 is the neutral value. The audio thread asks for this one too.
    ParameterTrait<bool> bipolar = false;
    /// What `getParameterType` answers, and the host takes for the number of steps; 0 is continuous.
    ParameterTrait<int> steps = 0;
    /// The plain values at 0 and at 1, for text entry.
    ParameterTrait<ParameterRange> range = ParameterRange{0.0f, 100.0f};
    /// From a plain value to the normalised one, where that is not a straight line over `range`.
    std::function<float(float plain)> normalize{};
};

/// The position of a switch.
constexpr bool isOn(float value) {
    return value > 0.5f;
}

/// "ON" or "OFF".
std::string onOffText(float value);

/// Shows the nearest of the labels, which are spread evenly over 0..1 as `choiceIndex` spreads them.
ParameterText choiceText(std::vector<std::string> labels);

/// Nine steps, from a sixteenth at 0 to sixteen times at 1.
float rateMultiplier(float value);
/// "/16" to "x16".
std::string rateMultiplierText(float value);
/// The reciprocal of `rateMultiplier`.
float timeMultiplier(float value);

/// A content path without its extension and without the numbers that order it: "01-Halls/3-Big.wav" is "Halls/Big".
std::string fileDisplayName(std::string_view path);

} // namespace Mvn
