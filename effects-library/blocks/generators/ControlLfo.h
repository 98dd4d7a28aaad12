// The control tick of 0.73 ms, and an LFO from 0 to 1 that steps at it, free or locked to the beat.
#pragma once

#include <algorithm>

namespace Nimb::T7M {

class kvParameterType;

class ControlTicker {
public:
    static constexpr float kTickSeconds = 0.00073f;

    /// The next frame is a tick.
    void start(float sampleRate) {
        periodFrames = std::max(1, static_cast<int>(sampleRate * kTickSeconds));
        countdown = 1;
    }
    int period() const { return periodFrames; }

    /// Counts one frame.
    bool isDue() {
        if (--countdown > 0)
            return false;
        countdown = periodFrames;
        return true;
    }

private:
    int periodFrames = 32;
    int countdown = 1;
};

class ControlLfo {
public:
    /// The last three are random, and draw two values in a cycle.
    enum class Wave { sine, triangle, saw, square, morse, sampleAndHold, random };

    struct Settings {
        Wave wave = Wave::sine;
        bool synced = false;
        /// Normalised: a value of `kvTypeLfoDivision` when synced, else of `kvTypeLfoRate`.
        float rate = 0.5f;
    };

    /// How the rate is shown.
    static const kvParameterType& rateType(bool synced);

    /// The rate is reckoned per frame, then per tick of `tickFrames`.
    void configure(Settings newSettings, int tickFrames, float inverseSampleRate, double beatsPerSample);
    /// At the start of a block. It leaves a free LFO alone.
    void lockToBeat(double beatPosition);
    /// Keeps a free LFO running through a block that is not processed.
    void skip(int ticks);
    float tick();

private:
    float valueAtPhase() const;

    Settings settings;
    float increment = 0.0f;
    float phase = 0.0f;
    float drawn = 0.0f;
    float drawnBefore = 0.0f;
};

} // namespace Nimb::T7M
