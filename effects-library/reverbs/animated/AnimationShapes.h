// The rhythmic gain curves of the animated reverb.
#pragma once

#include <span>

namespace Nimb::T7M::AnimatedReverbSections {

struct Breakpoint {
    float phase = 0.0f;
    float value = 0.0f;
};

struct Shape {
    /// `phase` is 0..1.
    float at(float phase) const;

    /// From phase 0 to phase 1.
    std::span<const Breakpoint> points;
    bool upsideDown = false;
};

/// The shapes of the direct and of the coloured path.
struct ShapePair {
    Shape direct;
    Shape coloured;
};

/// `mode` is a choice of "Animation Mode".
const ShapePair& shapesOfMode(int mode);

} // namespace Nimb::T7M::AnimatedReverbSections
