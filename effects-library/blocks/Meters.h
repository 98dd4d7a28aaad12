// Meters that processing raises and a data query reads. Each read lets the meter fall back.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/Codes.h"
#include "effects-library/framework/Levels.h"

#include <optional>

namespace Nimb::T7M {

class PeakHold {
public:
    void reset() { peak = 0.0f; }
    void track(float sample) { peak = std::max(peak, std::abs(sample)); }
    /// The peak as a meter value, after a gain of `scale`. Halves the peak.
    float read(float scale = 1.0f);

private:
    float peak = 0.0f;
};

struct StereoPeakHold {
    void reset() { *this = {}; }
    void track(float leftSample, float rightSample) {
        left.track(leftSample);
        right.track(rightSample);
    }

    PeakHold left;
    PeakHold right;
};

/// The four peak meters of an effect.
struct PeakMeters {
    void reset() { *this = {}; }
    /// The answer to `kInputLeftQuery`, `kInputRightQuery`, `kOutputLeftQuery` or `kOutputRightQuery`; nothing for
    /// another code.
    std::optional<float> read(int code);

    StereoPeakHold input;
    StereoPeakHold output;
};

class GainHold {
public:
    void reset() { held = 1.0f; }
    void trackLowest(float gain) { held = std::min(held, gain); }
    /// Compares in double precision: below one half, 1 - gain rounds in single precision, and a farther gain could tie.
    void trackFarthest(float gain) { held = std::abs(1.0 - gain) > std::abs(1.0 - held) ? gain : held; }

    /// The held gain in hundreds of dB, within -1..1. Moves the gain halfway back to 1.
    float read();
    /// As `read`, but a boost shows as 0.
    float readReduction() { return std::min(read(), 0.0f); }

private:
    float held = 1.0f;
};

/// The highest RMS level over a sliding window.
class RmsHold {
public:
    /// Sizes the window to 0.7 s and empties it.
    void prepare(float sampleRate);
    int windowFrames() const { return window.length(); }
    /// Forgets the highest level, but not the window.
    void resetHold() { highestSum = 0.0; }
    void clear();

    void track(float sample) {
        window.advance();
        const float square = sample * sample;
        squareSum += static_cast<double>(square) - window[0];
        window[0] = square;
        highestSum = std::max(highestSum, squareSum);
    }
    /// The highest level since the last read, as a meter value.
    float read();

private:
    Ring window;
    /// In single precision, the rounding errors of loud passages would stay in the sum as a false level.
    double squareSum = 0.0;
    double highestSum = 0.0;
};

} // namespace Nimb::T7M
