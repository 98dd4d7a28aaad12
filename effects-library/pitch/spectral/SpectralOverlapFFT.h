// One channel of the spectral effect: it gives every bin a gain of its own. Audio thread.
#pragma once

#include "effects-library/blocks/OverlapFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Nimb::T7M {

/// What both channels share. Frequencies count two to a bin, levels are powers, and speeds are per frame.
struct SpectralSettings {
    bool isInBand(int place) const {
        return bandLow <= bandHigh ? place >= bandLow && place <= bandHigh : place <= bandHigh || place >= bandLow;
    }

    /// With the limits crossed, the band between them is rejected.
    int bandLow = 0;
    int bandHigh = 0;
    float minLevel = 0.0f;
    float maxLevel = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    /// The chance that a bin is muted, and how often the choice is drawn again.
    float dissolve = 0.0f;
    float dissolveRate = 0.0f;
    bool harmonizeOn = false;
    float harmonizeThreshold = 0.0f;
    float root = 1.0f;
};

/// The distances of rising places to the harmonics of a root, from the second up to the first one at or above the
/// place. Each harmonic is the one below it plus the root, as a running sum, so the high ones drift a little.
class HarmonicWalk {
public:
    explicit HarmonicWalk(float root) : root(root), next(root > 0.0f ? root : kNone) {}

    /// Far away at or below the root. Each place must be at least the one before.
    float distanceTo(float place) {
        while (place > next && stepsTaken < kMostSteps) {
            previous = next;
            next += root;
            ++stepsTaken;
        }
        float distance = kFarAway;
        if (stepsTaken >= 1)
            distance = std::min(distance, std::abs(next - place));
        // Every harmonic below the one just reached lies further down than the last of them.
        if (stepsTaken >= 2)
            distance = std::min(distance, std::abs(previous - place));
        return distance;
    }

    static constexpr float kFarAway = 10000.0f;

private:
    static constexpr float kNone = std::numeric_limits<float>::infinity();
    /// However small the root, the walk ends after this many harmonics. The lowest note's root at 1536 kHz takes
    /// about 47000 to cross a frame; a far smaller one would stop adding up before the top and never end.
    static constexpr int kMostSteps = 1 << 16;

    float root;
    float next;
    float previous = 0.0f;
    int stepsTaken = 0;
};

class SpectralOverlapFFT final : public OverlapFFT {
public:
    static constexpr int kFrameSize = 2048;
    static constexpr int kOverlap = 3;

    explicit SpectralOverlapFFT(const SpectralSettings& settings) : settings(settings) {}

    void reset();

    /// The bins to dissolve are drawn again when it passes 1.
    float ratePhase = 0.0f;

private:
    struct BinState {
        float gain = 1.0f;
        bool dissolved = false;
    };

    void processFrame(Bins bins) override;
    void advanceDissolve();
    float followLevel(BinState& state, float power) const;

    const SpectralSettings& settings;
    std::array<BinState, kFrameSize / 2> states;
    bool firstFrame = true;
};

} // namespace Nimb::T7M
