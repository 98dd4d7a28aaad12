// A stereo-linked look-ahead limiter that drives the signal up against a ceiling.
#pragma once

#include "effects-library/dynamics/LoudnessMeters.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class Maximizer final : public T7Effect {
public:
    enum Parameter { kThreshold, kCeiling, kLookAhead, kRelease, kKnee, kLowMono, kParameterCount };

    Maximizer(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kFixLatencyCommand` and `kLimiterCommand`.
    bool handleCommand(int code, const void* data, int size) override;
    /// The peak and RMS meters, `kGainReductionQuery`, and `kLatencyQuery`, which acts as `kFixLatencyCommand` first.
    kvData getData(int code) override;

private:
    /// Takes the bass out of the side signal.
    struct SideFilter {
        float process(float side);

        float coefficient = 0.0f;
        float low = 0.0f;
        float band = 0.0f;
    };

    /// Leads the gain along an S-curve to what each chunk of the signal needs, in the time that the chunk is delayed.
    struct GainRamp {
        static constexpr int kChunks = 8;

        void planChunk(float neededGain, int chunkFrames);

        /// The gain minus 1 at the end of each coming chunk.
        std::array<float, kChunks> plan{};
        float gain = 1.0f;
        float step = 0.0f;
        float chunkPeak = 0.0f;
        int framesInChunk = 0;
    };

    /// Two read positions, between which a change of the latency fades.
    struct DelayFade {
        void advance(int latency);

        int fromFrames = 0;
        int toFrames = 0;
        float position = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyLevels();
    void fixLatency();
    void comeToRest();

    float gainForPeak(float peak) const { return 1.0f / std::max(peak + knee, 1.0f); }
    float peakAt(int age) const { return std::max(std::abs(leftLine[age]), std::abs(rightLine[age])); }
    void writeInput(const StereoBlock& block);
    void computeFastGains(int frames);
    void computeRampedGains(int frames);
    void readOutput(const StereoBlock& block);

    bool limiterScale = false;
    bool latencyFixed = false;
    RampedValue drive;
    RampedValue ceiling;
    /// 1 for the soft knee, 0 for the hard one.
    float knee = 0.0f;
    SideFilter sideFilter;

    Ring leftLine;
    Ring rightLine;
    bool fastMode = true;
    int latency = GainRamp::kChunks;
    DelayFade delay;

    /// One for each frame of the block.
    kvSampleBuffer gains;
    GainRamp ramp;
    float gain = 1.0f;
    float peakDecay = 0.0f;
    float releaseCoefficient = 0.0f;
    /// 0 from the moment the ramp pulls the gain down until the signal crosses zero.
    float armedRelease = 0.0f;
    float previousSum = 0.0f;

    LoudnessMeters meters;
    GainHold gainMeter;
};

} // namespace Nimb::T7M
