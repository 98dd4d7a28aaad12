// The unsteady level of a worn tape: a fast and a slow tremolo that wander at random, and dropouts. Audio thread.
#pragma once

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/distortion/lofi/StereoFrames.h"

#include <utility>

namespace Nimb::T7M {

class VolumeMods final : public T7Effect {
public:
    enum Parameter {
        kDepth,
        kVary,
        kFastRate,
        kSlowRate,
        kBalance,
        kFastDrift,
        kSlowDrift,
        kStereo,
        kDropouts,
        kDepthOffset,
        kParameterCount,
    };

    VolumeMods(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// Short fades to silence at random moments.
    struct Dropouts {
        Stereo nextGain(float sampleRate);
        void schedule(float sampleRate);

        /// 0 to 1: the higher, the longer and the more frequent.
        float severity = 0.0f;
        bool channelsDiffer = false;
        float fadeCoefficient = 0.0f;
        int gapFrames = 1;
        int leftFrames = 0;
        int rightFrames = 0;
        OnePoleState<Stereo> gain{1.0f};
    };

    /// A factor that runs in straight lines from one random value to the next.
    struct RandomWalk {
        float next(float amount, float sampleRate);

        float value = 1.0f;
        float step = 0.0f;
        int countdown = 1;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void settle();
    /// The gains of the fast swing and of the slow one.
    std::pair<Stereo, Stereo> nextTremoloGains();

    DriftingLfo flutter{.drawsPerCycle = 1.0f};
    DriftingLfo wow{.drawsPerCycle = 4.0f};
    float flutterDriftOctaves = 0.0f;
    float wowDriftOctaves = 0.0f;
    /// In cycles.
    RampedValue stereoOffset;
    RampedValue balance;
    float smoothingCoefficient = 0.0f;

    RampedValue depth;
    RandomWalk variation;
    float varyAmount = 0.0f;

    Dropouts dropouts;
    RampedValue dropoutAmount{.target = 1.0f, .current = 1.0f};
};

} // namespace Nimb::T7M
