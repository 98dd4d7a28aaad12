// Reshape a curve along a mouse gesture, without changing the curve itself. GUI thread only.
#pragma once

#include <functional>

namespace Fendrel {

/// Positions run from 0 to 1.
class Deformer {
public:
    using Curve = std::function<float(float position)>;

    virtual ~Deformer() = default;

    /// Where the gesture began.
    virtual void setOrigin(float /*x*/, float /*y*/) {}
    /// Where the mouse is now.
    virtual void setParameters(float x, float y) = 0;
    /// The value of the reshaped curve at `x`.
    virtual float deform(float x, const Curve& curve) const = 0;
};

/// Cuts the curve off at the height of the mouse: from above, or from below for a negative height.
class ClipDeformer final : public Deformer {
public:
    void setParameters(float /*x*/, float y) override { level = y; }
    float deform(float x, const Curve& curve) const override;

private:
    float level = 0;
};

/// Drags one point of the curve sideways, stretching both sides, and raises a narrow bump where it was picked up.
class PwmDeformer final : public Deformer {
public:
    void setOrigin(float x, float y) override;
    void setParameters(float x, float y) override;
    float deform(float x, const Curve& curve) const override;

private:
    float pivot = 0.5f;
    float originX = 0;
    float amount = 0;
    float originY = 0;
};

/// Restarts the curve at the mouse, and fits all of it into the room that is left.
class SyncDeformer final : public Deformer {
public:
    void setParameters(float x, float /*y*/) override { syncPoint = x; }
    float deform(float x, const Curve& curve) const override;

private:
    float syncPoint = 0;
};

} // namespace Fendrel
