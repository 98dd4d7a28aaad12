// Steps placed between samples without aliasing: each is a windowed-sinc impulse, which the reader integrates.
#pragma once

#include <array>
#include <utility>

namespace Nimb::T7M {

class BandLimitedSteps {
public:
    static constexpr int kTaps = 16;

    /// Adds a step that happened `lateness` frames ago, 0 to 1. Its centre comes out half of `kTaps` later.
    void insertStep(float lateness, float height);

    /// The impulses' sum for this frame.
    float next() {
        const float sum = std::exchange(pending[position], 0.0f);
        position = (position + 1) % kTaps;
        return sum;
    }

private:
    std::array<float, kTaps> pending{};
    unsigned position = 0;
};

} // namespace Nimb::T7M
