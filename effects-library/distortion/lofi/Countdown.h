// The clock of work that is due only every so many frames.
#pragma once

namespace Nimb::T7M {

/// The period of the lo-fi effects' coefficient updates: 32 frames at 44.1 kHz.
constexpr double kControlPeriodSeconds = 0.00073;

struct Countdown {
    /// The first call of `fires` after this answers true.
    void start(double periodSeconds, float sampleRate) {
        period = static_cast<int>(periodSeconds * sampleRate);
        remaining = 1;
    }
    /// The same for a period already counted in frames.
    void startFrames(int frames) {
        period = frames;
        remaining = 1;
    }

    bool fires() {
        if (--remaining > 0)
            return false;
        remaining = period;
        return true;
    }

    int period = 1;
    int remaining = 1;
};

} // namespace Nimb::T7M
