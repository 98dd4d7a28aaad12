// The static law of a compressor: the gain for a level, both in decibels. Any thread.
#pragma once

#include <algorithm>

namespace Fendrel::Dsp {

class GainComputer {
public:
    float thresholdDb = 0.0f;
    /// The deepest reduction. It does not limit a boost.
    float rangeDb = -20.0f;
    /// Raises what is below the threshold, and does not lower what is above.
    bool upwards = false;

    void setKnee(float widthDb) {
        halfKneeDb = 0.5f * widthDb;
        inverseKnee = widthDb > 0.0f ? 1.0f / widthDb : 1.0f;
    }

    /// `slope` is 1 / ratio.
    float gainDb(float levelDb, float slope) const {
        const float lowDb = thresholdDb - halfKneeDb;
        const float highDb = thresholdDb + halfKneeDb;
        if (upwards ? levelDb > highDb : levelDb < lowDb)
            return 0.0f;
        // Beyond the knee the level follows the slope from the threshold on, as an output level less the input.
        if (upwards ? levelDb < lowDb : levelDb > highDb)
            return std::max(rangeDb, (levelDb - thresholdDb) * slope + thresholdDb - levelDb);
        const float intoKneeDb = levelDb - (upwards ? highDb : lowDb);
        const float bentDb = (slope - 1.0f) * 0.5f * inverseKnee * (intoKneeDb * intoKneeDb);
        return std::max(rangeDb, upwards ? -bentDb : bentDb);
    }

private:
    float halfKneeDb = 0.0f;
    float inverseKnee = 1.0f;
};

} // namespace Fendrel::Dsp
