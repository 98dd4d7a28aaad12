// The values of a waveform view that a script feeds itself. GUI thread only.
#pragma once

#include "engine/base/display/SampleProvider.h"

#include <vector>

namespace Fendrel {

/// A ring that keeps the positive and the negative outline apart; the peak mode chooses which one is read. To scroll,
/// write at the position that `shiftSamples` gives: that value is then the last one.
class ScrollingSampleProvider : public SampleProvider {
public:
    /// Starts out as a parabola and its mirror image.
    explicit ScrollingSampleProvider(int numPoints);

    std::uint64_t getNumSamples() const override { return points.size(); }
    float getSample(std::uint64_t index) const override;
    /// The sign of the value chooses the outline, and 0 goes into both. `index` is a place in the ring.
    void setSample(int channel, std::uint64_t index, float value) override;
    int shiftSamples() override;

private:
    struct Point {
        float positive = 0.0f;
        float negative = 0.0f;
    };

    std::vector<Point> points;
    std::size_t position = 0;
};

} // namespace Fendrel
