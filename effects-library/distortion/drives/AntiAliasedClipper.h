// A hard clip that answers its mean over the line from the previous input to the present one, and so aliases less.
#pragma once

#include <algorithm>

namespace Nimb::T7M {

class AntiAliasedClipper {
public:
    explicit AntiAliasedClipper(float threshold) : threshold(threshold) {}

    /// As though `input` had been the last sample.
    void settleAt(float input) { previous = sign * input; }

    float process(float input) {
        if (sign * input < 0.0f) {
            sign = -sign;
            previous = std::max(-previous, -threshold);
        }
        const float magnitude = sign * input;
        const float mean = meanBetween(std::min(previous, magnitude), std::max(previous, magnitude));
        previous = magnitude;
        return sign * mean;
    }

private:
    float meanBetween(float lower, float upper) const {
        if (upper < threshold)
            return 0.5f * (lower + upper);
        if (lower >= threshold)
            return threshold;
        const float unclipped = threshold - lower;
        return threshold - 0.5f * unclipped * unclipped / (upper - lower);
    }

    float threshold;
    float sign = 1.0f;
    /// Multiplied by `sign`, so that both half-waves are treated alike.
    float previous = 0.0f;
};

} // namespace Nimb::T7M
