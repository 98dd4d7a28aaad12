// The frequency responses of the devices that the profiled EQ imitates.
#pragma once

#include <array>

namespace Nimb::T7M {

struct TimbreProfile {
    enum class Shape { peak, lowShelf, highShelf };

    /// One at 0 dB is left out.
    struct Band {
        float frequencyHz = 0.0f;
        float gainDb = 0.0f;
        float q = 0.0f;
        Shape shape = Shape::peak;
    };

    /// The frequencies that stand for a filter which the profile does not have.
    static constexpr float kNoHighpassHz = 1.0f;
    static constexpr float kNoLowpassHz = 20000.0f;

    const char* name = nullptr;
    float highpassHz[2] = {};
    Band bands[4] = {};
    float lowpassHz[2] = {};
    float outputDb = 0.0f;
};

/// In the order of the parameter's choices, which presets store by position.
extern const std::array<TimbreProfile, 32> kTimbreProfiles;

} // namespace Nimb::T7M
