// The dispersion of a spring, which turns a click into a rising chirp. It convolves at about a third of 44.1 kHz.
#pragma once

#include "effects-library/blocks/filters/AllpassSplitter.h"

#include <array>
#include <span>

namespace Nimb::T7M {

class SpringChirp {
public:
    /// The most frames that may be taken between two convolutions.
    static constexpr std::size_t kRunFrames = 64;

    void prepare(float sampleRate);

    /// Chirps the samples in place.
    void process(std::span<float> samples);

    /// The input of a frame, taken ahead of its output.
    void take(float input) {
        const float limited = inputLowpass.tick(input).low;
        if (--inputCountdown == 0) {
            inputCountdown = period;
            history[oldest + kCapacity + taken++] = limited;
        }
    }
    /// Convolves what has been taken since the last call. Every frame taken before that call must have been given
    /// out by `next`.
    void convolve();
    /// The output of the oldest frame that was taken before the last convolution and not yet given out.
    float next() {
        if (--outputCountdown == 0) {
            outputCountdown = period;
            held = kOutputLevel * sums[given++];
        }
        return outputLowpass.tick(held).low;
    }

    /// The response that is convolved with at the rate last prepared for.
    std::span<const float> response() const { return std::span(taps).first(tapCount); }

private:
    /// Room for the longer response.
    static constexpr std::size_t kCapacity = 272;
    /// The convolution leaves at half its level.
    static constexpr float kOutputLevel = 0.5f;
    static constexpr int kShortestPeriod = 3;
    static constexpr std::size_t kMostConvolutions = (kRunFrames - 1) / kShortestPeriod + 1;
    /// Convolutions are summed four at a time, some of them beyond the newest sample.
    static constexpr std::size_t kRoomForLanes = kMostConvolutions + 3;
    /// How many runs the history has room for before the samples that are still needed move back to its start.
    static constexpr std::size_t kRunsBetweenMoves = 16;

    template <std::size_t Quads>
    void convolveGroup();

    kvAllpassSplitter inputLowpass;
    kvAllpassSplitter outputLowpass;
    int period = 1;
    int inputCountdown = 1;
    int outputCountdown = 1;
    float held = 0.0f;

    std::array<float, kCapacity> taps{};
    /// Each tap in four lanes, read as one aligned vector.
    alignas(16) std::array<std::array<float, 4>, kCapacity> tapLanes{};
    std::size_t tapCount = 0;
    /// Oldest first from `oldest` on: the `kCapacity` samples before those taken since the last convolution, then
    /// those.
    std::array<float, kCapacity + kRunsBetweenMoves * kRoomForLanes> history{};
    std::size_t oldest = 0;
    std::size_t taken = 0;
    /// The convolutions of the samples taken before the last one, of which `given` have been given out.
    std::array<float, kRoomForLanes> sums{};
    std::size_t given = 0;
};

} // namespace Nimb::T7M
