// A cycle of twelve vowels in 42 steps, each as a lattice filter for a rate of 14700 Hz. Any thread.
#pragma once

#include <array>

namespace Nimb::T7M {

struct VowelShape {
    static constexpr int kOrder = 20;

    float gain = 0.0f;
    std::array<float, kOrder> reflections{};
};

constexpr int kVowelShapeCount = 42;

extern const std::array<VowelShape, kVowelShapeCount> kVowelShapes;

} // namespace Nimb::T7M
