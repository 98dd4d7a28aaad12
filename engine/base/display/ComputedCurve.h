// A curve that a function works out anew whenever its source has changed. GUI thread only.
#pragma once

#include "engine/base/display/SampleProvider.h"

#include <span>
#include <vector>

namespace Fendrel {

class ComputedCurve final : public SampleProvider {
public:
    using Compute = std::function<void(std::span<float> points)>;

    /// The points are 0 until the first `notifyChanged`.
    ComputedCurve(int numPoints, Compute computePoints, ValueRange valueRange = ValueRange::Bipolar)
        : points(static_cast<std::size_t>(numPoints > 0 ? numPoints : 0)), compute(std::move(computePoints)),
          range(valueRange) {}

    std::uint64_t getNumSamples() const override { return points.size(); }
    float getSample(std::uint64_t index) const override { return index < points.size() ? points[index] : 0.0f; }
    ValueRange getValueRange() const override { return range; }

    void notifyChanged() override {
        if (!points.empty())
            compute(points);
        SampleProvider::notifyChanged();
    }

private:
    std::vector<float> points;
    Compute compute;
    ValueRange range = ValueRange::Bipolar;
};

} // namespace Fendrel
