// The curve of an envelope segment. Any thread.
#pragma once

namespace Fendrel::Dsp {

/// Bends a progress from 0 to 1. Amount 0 leaves it straight; at 1 it is 1 - (1 - x)^9, which starts steeply and
/// flattens towards the end.
constexpr float variableShaper(float progress, float amount) {
    const auto easeOut = [](float x) { return x * x * x - 3.0f * x * x + 3.0f * x; };
    return amount * easeOut(easeOut(progress)) + (1.0f - amount) * progress;
}

} // namespace Fendrel::Dsp
