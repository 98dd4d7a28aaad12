// Finds the pitch period of a signal, from 95 Hz upwards, by the autocorrelation of a decimated copy.
#pragma once

#include "effects-library/blocks/SampleBuffer.h"

#include <optional>

namespace Nimb::T7M {

class PeriodTracker {
public:
    void prepare(float sampleRate);

    /// Answers a period in frames whenever an analysis falls due and finds one.
    std::optional<float> process(float sample) {
        if (--framesToNextPoint > 0)
            return std::nullopt;
        return addPoint(sample);
    }

private:
    struct Peak {
        float lag = 0.0f;
        float height = 0.0f;
    };

    std::optional<float> addPoint(float sample);
    void correlate();
    Peak findBestPeak() const;

    /// Holds every point twice, so that the newest ones always lie in one piece from its position onwards.
    kvSampleBuffer points;
    /// By lag. The lags too short to be a period stay 0.
    kvSampleBuffer correlation;
    int decimation = 1;
    int framesToNextPoint = 1;
    int pointsToNextAnalysis = 1;
};

} // namespace Nimb::T7M
