// The network of the algorithmic reverb: cut filters, pre-delay, early reflections, a diffuser and eight lines that
// feed one another. Only `setSampleRate` allocates; it serves one thread at a time.
#pragma once

#include "dsp/maths/Clamp.h"
#include "dsp/maths/VSimd.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Mvn {

inline constexpr std::size_t kReverbLines = 8;
/// One value for each line of a stage.
using ReverbFrame = std::array<float, kReverbLines>;

/// A ring with several taps. It holds either one signal, which every tap reads, or a `ReverbFrame`, of which each tap
/// reads its own line.
template <typename Frame, std::size_t Taps = kReverbLines>
class ReverbDelay {
public:
    using TapValues = std::array<float, Taps>;

    explicit ReverbDelay(float longestMs) : maxDelayMs(longestMs) {}

    /// Empties the ring. The delays keep their times.
    void setSampleRate(float rate) {
        sampleRate = rate;
        frames.assign(framesOf(maxDelayMs) + 1, Frame{});
        writeIndex = 0;
        setDelaysMs(delaysMs);
    }

    void setDelaysMs(const TapValues& times) {
        delaysMs = times;
        for (std::size_t tap = 0; tap < Taps; ++tap)
            delays[tap] = framesOf(std::min(times[tap], maxDelayMs));
    }

    const TapValues& getDelaysMs() const { return delaysMs; }

    void clear() { std::ranges::fill(frames, Frame{}); }

    /// The write comes first, so a tap without delay gives the input.
    TapValues tick(const Frame& input) {
        const auto size = static_cast<int>(frames.size());
        frames[writeIndex] = input;
        TapValues output;
#pragma GCC unroll 8
        for (std::size_t tap = 0; tap < Taps; ++tap) {
            const int index = writeIndex - delays[tap];
            output[tap] = lineOf(frames[index < 0 ? index + size : index], tap);
        }
        writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
        return output;
    }

private:
    static float lineOf(float signal, std::size_t) {
        return signal;
    }
    static float lineOf(const ReverbFrame& frame, std::size_t line) {
        return frame[line];
    }

    int framesOf(float timeMs) const {
        constexpr int kMostFrames = 1 << 22;
        return Fendrel::Dsp::truncateTo(timeMs * sampleRate * 0.001f, 0, kMostFrames);
    }

    float maxDelayMs = 0.0f;
    float sampleRate = 0.0f;
    std::vector<Frame> frames{Frame{}};
    int writeIndex = 0;
    TapValues delaysMs{};
    std::array<int, Taps> delays{};
};

/// The decay filters of the network's eight lines, side by side so that they run as vectors. Each line has one
/// second-order section: a shelf from the bass to the middle and one from the middle to the treble, multiplied out.
class ReverbDecayFilters {
public:
    /// The gains that one pass through the line keeps in the three bands, and the two crossovers warped with
    /// `fastTan`.
    void design(std::size_t line, float lowGainDb, float midGainDb, float highGainDb, float warpedLow,
                float warpedHigh);

    void reset() { z1 = z2 = ReverbFrame{}; }

    /// In transposed direct form II.
    ReverbFrame process(const ReverbFrame& input) {
        ReverbFrame output;
        for (std::size_t line = 0; line < kReverbLines; ++line) {
            const float x = input[line];
            const float y = output[line] = b0[line] * x + z1[line];
            z1[line] = b1[line] * x - a1[line] * y + z2[line];
            z2[line] = b2[line] * x - a2[line] * y;
        }
        return output;
    }

    /// False once a sample that was not finite has reached the memory, which then holds it for good.
    bool isFinite() const;

private:
    ReverbFrame b0{};
    ReverbFrame b1{};
    ReverbFrame b2{};
    ReverbFrame a1{};
    ReverbFrame a2{};
    ReverbFrame z1{};
    ReverbFrame z2{};
};

/// Eight lines that are mixed into one another, each through a filter that takes off what a pass through it should
/// lose.
class FeedbackNetwork {
public:
    void setSampleRate(float rate);
    void setLineDelays(const ReverbFrame& delaysMs);
    /// The time in which the tail falls by 60 dB.
    void setDecayTime(float seconds);
    /// The decay time of the treble as a share of that.
    void setHighRatio(float ratio);
    void clear();
    ReverbFrame tick(const ReverbFrame& input);
    /// False once a sample that was not finite has reached the loop, which then holds it for good.
    bool isFinite() const;

private:
    void updateDecay();

    ReverbDelay<ReverbFrame> lines{240.0f};
    ReverbDecayFilters filters;
    ReverbFrame circulating{};
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / sampleRate;
    float decaySeconds = 1.0f;
    float highRatio = 1.0f;
    float inputGain = 1.0f;
};

/// The second-order cut at the network's input, a Butterworth low-pass or high-pass. It designs and runs its section
/// with the terms in the reverb's own order: summed as the shared biquad sums them, a corner of a few tens of hertz
/// moves the output far above the last bit.
class ReverbCut {
public:
    explicit ReverbCut(bool highPass) : highPass(highPass) {}

    /// Forgets the signal, and places the corner again below half the new rate.
    void setSampleRate(float rate);
    /// Kept below half the sample rate, and warped with `fastTan`.
    void setFrequency(float frequencyHz);

    void reset() { z1 = z2 = 0.0f; }

    /// In transposed direct form II.
    float process(float input) {
        const float output = b0 * input + z1;
        z1 = b1 * input - a1 * output + z2;
        z2 = b2 * input - a2 * output;
        return output;
    }

    /// False once a sample that was not finite has reached the memory, which then holds it for good.
    bool isFinite() const { return Fendrel::Dsp::isFinite(z1) && Fendrel::Dsp::isFinite(z2); }

private:
    void design();

    bool highPass;
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / sampleRate;
    float frequency = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;
};

class ReverbEngine {
public:
    static constexpr float kMaxPreDelayMs = 250.0f;

    ReverbEngine();

    void setSampleRate(float rate);
    void setPreDelay(float timeMs) { preDelay.setDelaysMs({timeMs}); }
    /// These two take 0 to 1.
    void setDensity(float amount);
    void setDiffuserSize(float amount);
    void setDecayTime(float seconds) { network.setDecayTime(seconds); }
    void setHighRatio(float ratio) { network.setHighRatio(ratio); }
    void setLowCut(float frequencyHz);
    void setHiCut(float frequencyHz);

    void clear();
    /// The outputs may be the inputs. A block with a sample that is not finite in it clears the engine after it.
    void process(float** inputs, float** outputs, int offset, int count, float wetGain);

private:
    Fendrel::Dsp::Stereo reverberate(float input);
    bool isFinite() const;

    ReverbCut lowCut{true};
    ReverbCut hiCut{false};
    ReverbDelay<float, 1> preDelay{kMaxPreDelayMs};
    ReverbDelay<float> earlyLines{40.0f};
    ReverbDelay<ReverbFrame> diffuserLines{80.0f};
    FeedbackNetwork network;
};

} // namespace Mvn
