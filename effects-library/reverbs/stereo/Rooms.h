// The patterns of early reflections that the stereo reverb offers.
#pragma once

#include <array>

namespace Nimb::T7M::StereoReverbEngine {

constexpr int kTapsPerSide = 8;

struct RoomSide {
    std::array<float, kTapsPerSide> seconds{};
    std::array<float, kTapsPerSide> gains{};
};

struct Room {
    RoomSide left;
    RoomSide right;
    /// Scales all the gains.
    float level = 2.0f;
};

/// Rooms count from 1. Any other index gives one without reflections, whose level is 0.
const Room& roomAt(int index);

} // namespace Nimb::T7M::StereoReverbEngine
