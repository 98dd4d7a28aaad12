// The dispersion of a spring, which turns a click into a rising chirp. It convolves at about a third of 44.1 kHz.
#pragma once

#include "effects-library/blocks/filters/AllpassSplitter.h"

#include <array>
#include <span>

namespace Nimb::T7M {

class SpringChirp {
public:
    void prepare(float sampleRate);

    float process(float input) {
        const float limited = inputLowpass.tick(input).low;
        if (--countdown == 0) {
            countdown = period;
            held = kOutputLevel * convolve(limited);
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

    float convolve(float input);

    kvAllpassSplitter inputLowpass;
    kvAllpassSplitter outputLowpass;
    int period = 1;
    int countdown = 1;
    float held = 0.0f;

    std::array<float, kCapacity> taps{};
    std::size_t tapCount = 0;
    /// Held twice over, so that the samples from `newest` on are in one piece.
    std::array<float, 2 * kCapacity> history{};
    std::size_t newest = 0;
};

} // namespace Nimb::T7M
