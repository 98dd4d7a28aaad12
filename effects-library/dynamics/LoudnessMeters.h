// The peak meters of both sides and the RMS meters of the mid signal, before and after an effect.
#pragma once

#include "effects-library/blocks/Meters.h"

namespace Nimb::T7M {

class LoudnessMeters {
public:
    void prepare(float sampleRate) {
        peaks.reset();
        inputRms.prepare(sampleRate);
        outputRms.prepare(sampleRate);
    }
    /// How long the RMS meters take to forget a sound.
    int windowFrames() const { return inputRms.windowFrames(); }
    void resetHolds() {
        peaks.reset();
        inputRms.resetHold();
        outputRms.resetHold();
    }

    void trackInput(float left, float right) {
        peaks.input.track(left, right);
        inputRms.track((left + right) * 0.5f);
    }
    void trackOutput(float left, float right) {
        peaks.output.track(left, right);
        outputRms.track((left + right) * 0.5f);
    }

    /// The answer to a peak or an RMS query; nothing for another code.
    std::optional<float> read(int code) {
        if (code == kInputRmsQuery)
            return inputRms.read();
        if (code == kOutputRmsQuery)
            return outputRms.read();
        return peaks.read(code);
    }

private:
    PeakMeters peaks;
    RmsHold inputRms;
    RmsHold outputRms;
};

} // namespace Nimb::T7M
