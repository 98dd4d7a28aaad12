// The parts of a picture that wait to be drawn again.
#pragma once

#include "platform/kit/graphics/Geometry.h"

#include <utility>
#include <vector>

namespace Kit {

/// A bounded number of rectangles that do not overlap.
class DirtyRegion {
public:
    void add(Rect rect);
    std::vector<Rect> take() { return std::exchange(rects, {}); }

private:
    std::vector<Rect> rects;
};

} // namespace Kit
