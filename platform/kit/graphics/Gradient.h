// A run of colours over the offsets 0 to 1. The outermost colours continue beyond their stops.
#pragma once

#include "platform/kit/graphics/Color.h"

#include <vector>

namespace Kit {

class Gradient {
public:
    Gradient(double firstOffset, Color first, double secondOffset, Color second);

    /// Stops may come in any order. Two at one offset make a hard edge.
    void addStop(double offset, Color color);
    Color colorAt(double offset) const;

private:
    struct Stop {
        double offset = 0;
        Color color;
    };

    std::vector<Stop> stops;
};

} // namespace Kit
