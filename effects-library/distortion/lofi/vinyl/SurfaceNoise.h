// The pops and clicks of a record, which both vinyl effects make. Audio thread.
// `chance` is the frame's one random number, 0..1. Events of the same frame owe their likeness to sharing it.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/Levels.h"

namespace Nimb::T7M {

/// What remains of the noise after each frame, from a normalised Release parameter.
inline float noiseReleaseFactor(float value, float sampleRate) {
    // The log rate of the release, from 5.44 down by ln 1000: three decades of time.
    constexpr float kFastestLogRate = 5.44f;
    constexpr float kLogRateRange = 6.9077f;
    return std::exp(-std::exp(kFastestLogRate - kLogRateRange * value) / sampleRate);
}

/// Steps that decay. Each is either heard as it is, or routed into the filters of the noise floor.
class PopGenerator {
public:
    void prepare(float sampleRate) {
        *this = {};
        countdown = static_cast<int>(kvRandom::unipolar() * sampleRate);
        decay = kDecayPerSecond / sampleRate;
    }

    /// Counts one frame, and answers whether a pop should start. A pop that is passed over stays due.
    bool isDue() {
        countdown = std::max(countdown - 1, -1);
        return countdown < 0 || countdown == secondStepMark;
    }

    /// Uses up `chance`, and draws it anew.
    void start(float& chance, float gain, float level, float intervalSeconds, float sampleRate) {
        value += (chance - 0.5f) * kStepScale * gain * level;
        if (countdown < 0)
            countdown = static_cast<int>(intervalSeconds * sampleRate * (chance + kShortestIntervalShare));
        chance = kvRandom::unipolar();
        secondStepMark = chance > kSinglePopAbove
                             ? -1
                             : static_cast<int>(sampleRate * kSecondStepRangeSeconds * chance + kSecondStepFrameOffset);
        isRouted = secondStepMark % 2 != 0;
    }

    void decayOneFrame() { value += (kAntiDenormal - value) * decay; }
    float direct() const { return isRouted ? 0.0f : value; }
    float routed() const { return isRouted ? value : 0.0f; }

private:
    static constexpr float kDecayPerSecond = 32.0f;
    /// A step reaches up to twice the strength either way.
    static constexpr float kStepScale = 4.0f;
    /// The gap to the next pop is 0.8 to 1.8 times the interval.
    static constexpr float kShortestIntervalShare = 0.8f;
    /// A quarter of the pops come alone; the others come in pairs, up to 40 ms apart.
    static constexpr float kSinglePopAbove = 0.75f;
    static constexpr float kSecondStepRangeSeconds = 0.04f;
    /// A fiftieth of a frame, added after the scaling.
    static constexpr float kSecondStepFrameOffset = 0.02f;

    float value = 0.0f;
    float decay = 0.0f;
    int countdown = 0;
    /// Most pops come in pairs: the other one starts when the countdown passes this mark.
    int secondStepMark = -1;
    bool isRouted = false;
};

/// Times the clicks, and keeps the level of the noise floor, which jumps at each of them.
class ClickScheduler {
public:
    void reset(float level) {
        countdown = 0;
        floor = kStartingFloor * level;
    }
    void setDensity(float density, float rate) {
        longestGapSeconds = std::exp(kLongestGapLogSeconds - kGapLogRange * density);
        sampleRate = rate;
    }

    /// A changed setting is heard at once, and so is a density that the running gap is too long for.
    void beginBlock(bool settingChanged, float level) {
        if (settingChanged || static_cast<float>(countdown) > longestGapSeconds * sampleRate)
            countdown = 0;
        floor = std::min(floor, kHighestFloor * level);
    }

    /// For as long as the input sounds.
    void holdFloorUp(float level) {
        if (floor < kLowestFloor * level)
            floor = kHighestFloor * level;
    }
    float floorLevel() const { return floor; }

    /// Counts one frame, and answers whether a click should start.
    bool isDue() { return --countdown < 0; }

    /// Answers the square of `chance`, which the click's size is taken from.
    float start(float chance, float level) {
        const float square = chance * chance;
        floor += (kHighestFloor * level * chance - floor) * kFloorJumpShare;
        countdown = static_cast<int>(square * square * longestGapSeconds * sampleRate);
        return square;
    }

    /// The share of a click that each channel gets.
    static Fendrel::Dsp::Stereo drawPanning() {
        const Fendrel::Dsp::Stereo roots{kvRandom::unipolar(), kvRandom::unipolar()};
        return roots * roots;
    }

private:
    static constexpr float kLowestFloor = 0.2f;
    static constexpr float kHighestFloor = 0.4f;
    static constexpr float kStartingFloor = 0.25f;
    /// Each click takes the floor a third of the way towards its share of the highest floor.
    static constexpr float kFloorJumpShare = 0.33f;
    /// The longest gap between clicks: e^1.69, about 5.4 s, at no Density, down to e^-3, about 50 ms, at full.
    static constexpr float kLongestGapLogSeconds = 1.69f;
    static constexpr float kGapLogRange = 4.69f;

    float longestGapSeconds = 0.0f;
    float sampleRate = 0.0f;
    int countdown = 0;
    float floor = 0.0f;
};

/// Scales the single-frame spikes of the crackle.
constexpr float kCrackleScale = 40.0f;

} // namespace Nimb::T7M
