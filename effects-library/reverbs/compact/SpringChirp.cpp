#include "effects-library/reverbs/compact/SpringChirp.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace Nimb::T7M {
namespace {

/// The response at one rate: its onset as a table, and from there on the formula of `sweepAt`.
struct Response {
    std::size_t taps;
    /// Where the peak lies, and how far apart the taps are, against those of the first response.
    double peakTap;
    double tapSpacing;
    std::array<float, 16> onset;
};

constexpr Response kResponseAt44100{.taps = 244,
                                    .peakTap = 16.0,
                                    .tapSpacing = 1.0,
                                    .onset = {-0.0526733f, -0.0997314f, -0.111847f, -0.0559692f, 0.063324f, 0.21344f,
                                              0.351898f, 0.447601f, 0.487823f, 0.471588f, 0.40094f, 0.265961f,
                                              0.0449829f, -0.258911f, -0.588593f, -0.848755f}};
constexpr Response kResponseAt48000{.taps = 266,
                                    .peakTap = 17.75,
                                    .tapSpacing = 44100.0 / 48000.0,
                                    .onset = {-0.0375366f, -0.0834656f, -0.113251f, -0.0956726f, -0.0178223f, 0.105591f,
                                              0.244446f, 0.366943f, 0.450623f, 0.487457f, 0.476227f, 0.419495f,
                                              0.31134f, 0.135437f, -0.116913f, -0.418365f}};

/// A fading tone that rises towards the spring's cut-off, `time` taps after its peak.
double sweepAt(double time) {
    constexpr double kPeak = -0.95;
    constexpr double kFirstRadiansPerTap = 0.49;
    constexpr double kLastRadiansPerTap = 1.629;
    constexpr double kRiseTaps = 32.0;
    constexpr double kFadeTaps = 27.5;
    constexpr double kFadeExponent = -2.8;

    const double phase = kLastRadiansPerTap * time +
                         (kLastRadiansPerTap - kFirstRadiansPerTap) * kRiseTaps * std::expm1(-time / kRiseTaps);
    return kPeak * std::pow(1.0 + std::max(time, 0.0) / kFadeTaps, kFadeExponent) * std::cos(phase);
}

constexpr float kLowpassHz = 5500.0f;
/// The responses are for 44.1 and 48 kHz. Above this rate the chirp runs at a half or a quarter of the rate, at twice
/// or four times the period.
constexpr float kHighestChirpRate = 64000.0f;
constexpr float kLowestRateFor48kHz = 46000.0f;

} // namespace

void SpringChirp::prepare(float sampleRate) {
    *this = {};
    inputLowpass.setFrequency(2.0f * kLowpassHz / sampleRate);
    outputLowpass = inputLowpass;

    float reducedRate = sampleRate;
    for (period = kShortestPeriod; reducedRate > kHighestChirpRate; period *= 2)
        reducedRate *= 0.5f;

    const Response& chosen = reducedRate > kLowestRateFor48kHz ? kResponseAt48000 : kResponseAt44100;
    tapCount = chosen.taps;
    std::ranges::copy(chosen.onset, taps.begin());
    for (std::size_t tap = chosen.onset.size(); tap < tapCount; ++tap)
        taps[tap] = static_cast<float>(sweepAt((static_cast<double>(tap) - chosen.peakTap) * chosen.tapSpacing));
    for (std::size_t tap = 0; tap < tapCount; ++tap)
        tapLanes[tap].fill(taps[tap]);
}

void SpringChirp::process(std::span<float> samples) {
    while (!samples.empty()) {
        const std::span<float> run = samples.first(std::min(samples.size(), kRunFrames));
        samples = samples.subspan(run.size());
        for (const float sample : run)
            take(sample);
        convolve();
        for (float& sample : run)
            sample = next();
    }
}

void SpringChirp::convolve() {
    switch ((taken + 3) / 4) {
    case 0:
        break;
    case 1:
        convolveGroup<1>();
        break;
    case 2:
        convolveGroup<2>();
        break;
    case 3:
        convolveGroup<3>();
        break;
    case 4:
        convolveGroup<4>();
        break;
    case 5:
        convolveGroup<5>();
        break;
    default:
        static_assert((kMostConvolutions + 3) / 4 <= 6);
        convolveGroup<6>();
        break;
    }
    // The window moves on past what was taken; only when the next run might not fit behind it does it move back.
    oldest += taken;
    if (oldest + kCapacity + kRoomForLanes > history.size()) {
        const auto kept = history.begin() + static_cast<std::ptrdiff_t>(oldest);
        std::copy(kept, kept + kCapacity, history.begin());
        oldest = 0;
    }
    taken = 0;
    given = 0;
}

template <std::size_t Quads>
void SpringChirp::convolveGroup() {
    // Each lane sums one convolution, tap after tap from its newest sample on; the lanes run side by side.
    __m128 lanes[Quads];
    for (__m128& lane : lanes)
        lane = _mm_setzero_ps();
    const float* const newest = &history[oldest + kCapacity];
#pragma GCC unroll 8
    for (std::size_t tap = 0; tap < tapCount; ++tap) {
        const __m128 weight = _mm_load_ps(tapLanes[tap].data());
        const float* const older = newest - tap;
#pragma GCC unroll 6
        for (std::size_t quad = 0; quad < Quads; ++quad)
            lanes[quad] = _mm_add_ps(lanes[quad], _mm_mul_ps(weight, _mm_loadu_ps(older + 4 * quad)));
    }
    for (std::size_t quad = 0; quad < Quads; ++quad)
        _mm_storeu_ps(&sums[4 * quad], lanes[quad]);
}

} // namespace Nimb::T7M
