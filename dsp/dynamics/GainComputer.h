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
        halfInverseKnee = widthDb > 0.0f ? 0.5f / widthDb : 0.5f;
    }

    /// `slope` is 1 / ratio.
    float gainDb(float levelDb, float slope) const {
        const float direction = upwards ? -1.0f : 1.0f;
        const float beyondDb = (levelDb - thresholdDb) * direction;
        if (beyondDb < -halfKneeDb) {
            return 0.0f;
        }
        const float intoKneeDb = beyondDb + halfKneeDb;
        const float compressedDb = beyondDb > halfKneeDb ? beyondDb : intoKneeDb * intoKneeDb * halfInverseKnee;
        return std::max(rangeDb, (slope - 1.0f) * compressedDb * direction);
    }

private:
    float halfKneeDb = 0.0f;
    float halfInverseKnee = 0.5f;
};

} // namespace Fendrel::Dsp
