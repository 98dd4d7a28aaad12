// The distortion of a stylus that cannot follow the groove.
#pragma once

#include <cmath>

namespace Nimb::T7M {

/// Even harmonics only: the magnitude at `hardness` 0, four times the square at 1.
template <typename Sample>
Sample tracingDistortion(Sample input, float hardness) {
    using std::abs;
    const Sample magnitude = abs(input);
    return (4.0f * magnitude * magnitude - magnitude) * hardness + magnitude;
}

} // namespace Nimb::T7M
