// The wow and flutter of a tape machine: two vibratos whose rates and depth wander at random. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/dynamics/Compressor.h"

namespace Nimb::T7M {

class DoubleVibrato final : public T7Effect {
public:
    enum Parameter {
        kDepth,
        kVary,
        kFlutterRate,
        kDrift,
        kStereo,
        kWowRate,
        kXMod,
        kXModType,
        kMix,
        kWowFlutterBalance,
        kDepthOffset,
        kParameterCount,
    };

    DoubleVibrato(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kWideFlutterCommand`: from its next change on, the flutter rate has a wider range and a squared law.
    bool handleCommand(int code, const void* data, int size) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    /// A value that sets out for a new goal at the end of every period.
    struct Wander {
        bool isDue() { return --countdown <= 0; }
        void setOut(float goal, int frames);
        /// A triangle over the period whose mean is 1.
        float pace() const;

        float value = 0.0f;
        float slope = 0.0f;
        int countdown = 1;
        int period = 1;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void settle();
    void skipSilence(int frames);
    void redrawRate(DriftingLfo& lfo) const;
    /// Sets vary and depth out for new goals when their periods end.
    void drawGoals();
    Stereo nextDelayFrames();
    Stereo ringModulate(Stereo delayed, Stereo input);

    Ring leftLine;
    Ring rightLine;
    float maxDelayFrames = 0.0f;

    DriftingLfo flutter{.drawsPerCycle = 1.0f};
    DriftingLfo wow{.drawsPerCycle = 4.0f};
    bool extendedFlutterRange = false;
    float driftOctaves = 0.0f;
    /// In cycles.
    RampedValue stereoOffset;
    RampedValue balance;
    float smoothingCoefficient = 0.0f;

    Wander depth;
    float depthTarget = 0.0f;
    Wander varyGain;
    float varyAmount = 0.0f;

    bool crossModulatesByDifference = false;
    Stereo productLowPass;
    float productCoefficient = 0.0f;
    Compressor productLeveller;

    RampedValue delayedGain;
    RampedValue productGain;
    RampedValue mix;
    /// Takes the effect out of the signal as the depth nears 0.
    RampedValue dryBlend;
};

} // namespace Nimb::T7M
