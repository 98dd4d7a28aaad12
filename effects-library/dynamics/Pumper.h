// Ducks the level on a grid of note values, as a compressor keyed by a kick drum would.
#pragma once

#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class Pumper final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter { kDepth, kAttackTime, kHoldTime, kReleaseTime, kReleaseShape, kShift, kSpeed, kParameterCount };

    /// Answers a count that moves whenever the shape of the dip changes.
    static constexpr int kChangeCountQuery = 8;
    /// Answers the seconds since the last trigger, as `kCycleSecondsQuery` does.
    static constexpr int kCyclePositionQuery = 9;

    Pumper(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// Finds the grid again after a change of the transport, or a jump of `jump` beats.
    void hostChanged(int flags, double jump) override;
    kvData getData(int code) override;

private:
    /// The gain through one dip.
    class Envelope {
    public:
        enum Stage { kAttack, kHold, kRelease, kIdle };

        void setDuration(Stage timedStage, float frames) { increments[timedStage] = 1.0f / frames; }
        /// Takes over the depth without waiting for a trigger.
        void adoptDepth();
        void trigger();
        float next();

        /// The gain that the next dip aims at.
        float depthLevel = 1.0f;
        float releaseExponent = 1.0f;

    private:
        float nextCurve();
        float nextReleaseCurve();
        void enterNextStage();

        std::array<float, 4> increments{};
        Stage stage = kIdle;
        float phase = 0.0f;
        /// The gain is `floorGain` + `span` * `curve`.
        float gain = 1.0f;
        float floorGain = 1.0f;
        float span = 0.0f;
        float curve = 1.0f;
        /// The release is a chain of straight segments.
        float segmentStart = 0.0f;
        float segmentEnd = 0.0f;
        float segmentPosition = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    int framesToGridPoint(int frame) const;
    void passGridPoint(int frame);

    Envelope envelope;
    double gridBeats = 1.0;
    float offsetSeconds = 0.0f;
    int framesToNext = 22050;
    std::int64_t framesSinceTrigger = 10000000;
    float cycleSeconds = 0.0f;
    std::uint32_t changeCount = 0;
};

} // namespace Nimb::T7M
