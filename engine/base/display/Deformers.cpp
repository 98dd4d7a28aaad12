#include "engine/base/display/Deformers.h"

#include <algorithm>

namespace Fendrel {

float ClipDeformer::deform(float x, const Curve& curve) const {
    return level < 0 ? std::max(level, curve(x)) : std::min(level, curve(x));
}

void PwmDeformer::setOrigin(float x, float y) {
    originX = x;
    originY = y;
}

void PwmDeformer::setParameters(float x, float y) {
    // At either end, one side would have no room left.
    if (x != 0 && x != 1)
        pivot = x;
    amount = y;
}

float PwmDeformer::deform(float x, const Curve& curve) const {
    // The bump falls to half its height 0.05 from its middle.
    constexpr float kHalfWidthSquared = 0.0025f;

    const float source = x <= pivot ? x / pivot * originX : (x - pivot) * (1 - originX) / (1 - pivot) + originX;
    const float distance = x - originX;
    const float bump = (amount - originY) * kHalfWidthSquared / (distance * distance + kHalfWidthSquared);
    return std::clamp(curve(source) + bump, -1.0f, 1.0f);
}

float SyncDeformer::deform(float x, const Curve& curve) const {
    return curve(x <= syncPoint ? x : (x - syncPoint) / (1 - syncPoint));
}

} // namespace Fendrel
