// One-pole followers of a level. Their poles come from `seriesTimeCoefficient`. Each belongs to one thread.
#pragma once

#include <cmath>

namespace Fendrel::Dsp {

/// Added to what a follower hears, so that it never decays into the denormal range.
inline constexpr float kFollowerFloor = 1e-25f;

/// `value` with the floor added, or taken off, exactly and rounded once.
inline float withFollowerFloor(float value) {
    return static_cast<float>(static_cast<double>(value) + 1e-25);
}
inline float withoutFollowerFloor(float value) {
    return static_cast<float>(static_cast<double>(value) - 1e-25);
}

/// Rises by one pole and falls by another.
struct AttackReleaseFollower {
    float attackPole = 0.0f;
    float releasePole = 0.0f;
    float level = 0.0f;

    float process(float input) { return level = (level - input) * (input > level ? attackPole : releasePole) + input; }

    /// Call after each block: one input that was not finite would stay in the level for ever.
    void recover() {
        if (!std::isfinite(level)) {
            level = 0.0f;
        }
    }
};

/// The running mean of a power.
struct PowerFollower {
    float pole = 0.0f;
    float mean = kFollowerFloor;

    void process(float power) { processFloored(power + kFollowerFloor); }
    /// For a power to which the floor has been added already.
    void processFloored(float floored) { mean = (mean - floored) * pole + floored; }

    float getRms() const { return std::sqrt(mean); }
    void reset() { mean = kFollowerFloor; }

    /// As for `AttackReleaseFollower`.
    void recover() {
        if (!std::isfinite(mean)) {
            reset();
        }
    }
};

} // namespace Fendrel::Dsp
