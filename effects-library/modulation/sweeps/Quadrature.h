// The two halves of single-sideband modulation: a signal and a carrier, each as a pair 90 degrees apart. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"

#include <array>
#include <cstdint>

namespace Nimb::T7M {

/// Two allpass chains for each channel, side by side in one register. They are the paths of a half-band filter, which
/// a pattern of signs before and after them moves by a quarter of the sample rate.
class kvQuadratureFilter {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    void reset() { *this = {}; }
    /// Once a block: a tiny offset that keeps changing sides keeps the states out of the denormal range.
    void flipOffset() { dcOffset = -dcOffset; }

    void process(Stereo input) {
        const float sign = kSigns[step];
        const Stereo turned = (input + dcOffset) * sign;
        Quad signal(turned.left(), turned.right(), turned.left(), turned.right());
        auto& twoFramesAgo = history[step % 2];
        for (std::size_t section = 0; section < kSections; ++section) {
            const Quad coefficient(kChainA[section], kChainA[section], kChainB[section], kChainB[section]);
            const Quad output = coefficient * (signal - twoFramesAgo[section + 1]) + twoFramesAgo[section];
            twoFramesAgo[section] = signal;
            signal = output;
        }
        twoFramesAgo[kSections] = signal;

        step = (step + 1) % kSigns.size();
        const auto outputs = signal.toArray();
        quadrature = Stereo(outputs[0], outputs[1]) * sign;
        inPhase = lastOfChainB * kSigns[step];
        lastOfChainB = {outputs[2], outputs[3]};
    }

    Stereo inPhase;
    Stereo quadrature;

private:
    using Quad = Fendrel::Dsp::Quad;

    static constexpr std::size_t kSections = 6;
    static constexpr float kChainA[kSections] = {0.06383595f, 0.4221012f, 0.7387502f,
                                                 0.8982763f,  0.9634097f, 0.9893181f};
    static constexpr float kChainB[kSections] = {0.2256218f, 0.6008331f, 0.8350303f,
                                                 0.9383833f, 0.9790951f, 0.9967239f};
    static constexpr std::array kSigns{1.0f, 1.0f, -1.0f, -1.0f};

    /// For even and for odd frames: each section's input, and the last one's output.
    std::array<std::array<Quad, kSections + 1>, 2> history;
    Stereo lastOfChainB;
    std::size_t step = 0;
    float dcOffset = -1e-10f;
};

class kvQuadratureOscillator {
public:
    void reset() { *this = {}; }

    /// It stands still below a millionth of the sample rate, and stays below half of it.
    void setFrequency(float cyclesPerSample) {
        constexpr float kSlowest = 1e-6f;
        constexpr float kFastest = 0.498f;
        const float limited = cyclesPerSample > kFastest ? kFastest : cyclesPerSample;
        increment = limited < kSlowest ? 0 : static_cast<std::uint32_t>(limited * 0x1p32f);
    }

    void step() {
        constexpr std::uint32_t kQuarterCycle = 1u << 30;
        phase += increment;
        const Fendrel::Dsp::Stereo angle(toSigned(phase), toSigned(phase + kQuarterCycle));
        const auto square = angle * angle;
        const auto halfAngleSine =
            angle * (1.5707948f + square * (-0.645921f + square * (0.07948767f - 0.004362476f * square)));
        const auto outputs = 2.0f * halfAngleSine * halfAngleSine - 1.0f;
        minusCosine = outputs.left();
        sine = outputs.right();
    }

    float sine = 0.0f;
    float minusCosine = 0.0f;

private:
    static float toSigned(std::uint32_t value) {
        return static_cast<float>(static_cast<std::int32_t>(value)) * 0x1p-31f;
    }

    std::uint32_t phase = 0;
    std::uint32_t increment = 0;
};

} // namespace Nimb::T7M
