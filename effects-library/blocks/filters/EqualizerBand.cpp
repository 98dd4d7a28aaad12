#include "effects-library/blocks/filters/EqualizerBand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>
#include <numbers>

namespace Nimb::T7M {
namespace {

constexpr float kLowestSampleRate = 32000.0f;
constexpr float kGainLimitDb = 48.0f;
constexpr float kInaudibleGainDb = 0.1f;
/// The ends between which the frequency, a share of half the rate, and the width are held.
constexpr float kLowestFrequency = 0.0001f;
constexpr float kHighestFrequency = 0.999f;
constexpr float kNarrowestWidth = 0.0004f;
constexpr float kWidestWidth = 5.0f;
/// States below this are cleared, so that a silent band does not run on in denormals.
constexpr double kDenormalFloor = 1e-15;
/// From this rate up the response is drawn at the rate itself.
constexpr float kFullRateDrawingAboveHz = 96000.0f;

/// The input plus a share of what an allpass leaves of it. A cut is the mirror image of the same boost.
BiquadDesign bell(double angle, double width, double gain) {
    const double bandwidth = width * std::sin(0.5 * angle);
    const double cutGain = std::min(gain, 1.0);
    const double allpass = (bandwidth - cutGain) / (bandwidth + cutGain);
    const double boost = 0.5 * (1.0 + allpass) * (gain - 1.0);
    const double middle = -std::cos(angle) * (1.0 - allpass);
    return {1.0 + boost, middle, -(allpass + boost), middle, -allpass};
}

/// The second-order low-pass (`side` 1) and high-pass (`side` -1), built on v = (q sin w - 2) / (q sin w + 2) and
/// t = cos w (1 - v), the two feedback terms.
BiquadDesign pass(double side, double angle, double width) {
    const double spread = width * std::sin(angle);
    const double radius = (spread - 2.0) / (spread + 2.0);
    const double sum = std::cos(angle) * (1.0 - radius);
    const double b0 = (1.0 - side * sum - radius) / 4.0;
    return {b0, side * 2.0 * b0, b0, -sum, -radius};
}

} // namespace

inline float kvEqualizerBand::Channel::tick(const Coefficients& set, float input) {
    const double sample = input;
    const double output = set.b0 * sample + state1;
    state1 = set.b1 * sample + set.a1 * output + state2;
    state2 = set.b2 * sample + set.a2 * output;
    return static_cast<float>(output);
}

void kvEqualizerBand::Channel::flushDenormals() {
    for (double* state : {&state1, &state2}) {
        if (std::abs(*state) < kDenormalFloor)
            *state = 0.0;
    }
}

void kvEqualizerBand::setSampleRate(float rate) {
    *this = {};
    sampleRate = std::max(rate, kLowestSampleRate);
    fade.prepare(sampleRate);
}

void kvEqualizerBand::setParameters(float frequency, float width, float gainDb, Type type, bool enabled) {
    settings = {std::clamp(frequency, kLowestFrequency, kHighestFrequency),
                std::clamp(width, kNarrowestWidth, kWidestWidth),
                std::abs(gainDb) <= kInaudibleGainDb ? 0.0f : std::clamp(gainDb, -kGainLimitDb, kGainLimitDb), type};
    const bool filters = type >= Type::firstOrderLowpass && type < Type::off;
    const bool active = enabled && filters && (type < Type::bell || settings.gainDb != 0.0f);

    BiquadDesign design = designAt(std::numbers::pi * settings.frequency);
    // Zeros on top of the poles pass the signal unchanged, so switching the band only moves its zeros.
    if (!active)
        design = {1.0, design.a1, design.a2, design.a1, design.a2};
    target = {static_cast<float>(design.b0),  static_cast<float>(design.b1),  static_cast<float>(design.b2),
              static_cast<float>(-design.a1), static_cast<float>(-design.a2), active};

    changePending = smoothChanges;
    if (!smoothChanges)
        current = fadeEnd = target;
}

BiquadDesign kvEqualizerBand::designAt(double angle) const {
    const double amplitude = std::pow(10.0, settings.gainDb / 40.0);
    // The shelves' slope, sqrt(A) q sin w, multiplied in this order.
    const auto slope = [&] { return std::sqrt(amplitude) * settings.width * std::sin(angle); };
    switch (settings.type) {
    case Type::firstOrderLowpass: {
        const double pole = firstOrderPole(angle);
        return {.b0 = 0.5 * (1.0 - pole), .b1 = 0.5 * (1.0 - pole), .a1 = -pole};
    }
    case Type::firstOrderHighpass: {
        const double pole = firstOrderPole(angle);
        return {.b0 = 0.5 * (1.0 + pole), .b1 = -0.5 * (1.0 + pole), .a1 = -pole};
    }
    case Type::lowpass:
        return pass(1.0, angle, settings.width);
    case Type::highpass:
        return pass(-1.0, angle, settings.width);
    case Type::bell:
        return bell(angle, settings.width, std::pow(10.0, settings.gainDb / 20.0));
    case Type::lowShelf:
        return BiquadDesign::lowShelfWithSlope(angle, slope(), amplitude);
    case Type::highShelf:
        return BiquadDesign::highShelfWithSlope(angle, slope(), amplitude);
    default:
        return {};
    }
}

void kvEqualizerBand::processStereo(float* left, float* right, int frames) {
    if (crossfading) {
        crossfade(left, right, frames);
        leftChannel.flushDenormals();
        rightChannel.flushDenormals();
        return;
    }
    if (current.active) {
        const StereoPass pass{this, left, right};
        filterTogether<1>(&pass, frames);
    }
    endSettledBlock();
}

void kvEqualizerBand::processStereoTogether(std::span<const StereoPass> passes, int frames) {
    const bool settled = std::ranges::none_of(passes, [](const StereoPass& pass) { return pass.band->crossfading; });
    if (!settled || passes.size() > kMostPassesTogether) {
        for (const StereoPass& pass : passes)
            pass.band->processStereo(pass.left, pass.right, frames);
        return;
    }
    // A band that is off leaves its buffers as they are, so only the others run.
    std::array<StereoPass, kMostPassesTogether> filtering{};
    std::size_t count = 0;
    for (const StereoPass& pass : passes) {
        if (pass.band->current.active)
            filtering[count++] = pass;
    }
    switch (count) {
    case 1:
        filterTogether<1>(filtering.data(), frames);
        break;
    case 2:
        filterTogether<2>(filtering.data(), frames);
        break;
    case 3:
        filterTogether<3>(filtering.data(), frames);
        break;
    case 4:
        filterTogether<4>(filtering.data(), frames);
        break;
    default:
        break;
    }
    for (const StereoPass& pass : passes)
        pass.band->endSettledBlock();
}

void kvEqualizerBand::endSettledBlock() {
    if (changePending) {
        changePending = false;
        crossfading = true;
        fadeEnd = target;
        fade.start();
    }
    leftChannel.flushDenormals();
    rightChannel.flushDenormals();
}

template <std::size_t Count>
void kvEqualizerBand::filterTogether(const StereoPass* passes, int frames) {
    // The step of `Channel::tick` for both channels at once, the left in the low lane: each lane takes the same
    // double operations in the same order, and the states stay in registers for the whole block.
    struct Lanes {
        __m128d b0, b1, b2, a1, a2;
        __m128d state1, state2;
        float* left;
        float* right;
    };
    std::array<Lanes, Count> lanes;
    for (std::size_t index = 0; index < Count; ++index) {
        const kvEqualizerBand& band = *passes[index].band;
        const Coefficients& set = band.current;
        lanes[index] = {_mm_set1_pd(set.b0),
                        _mm_set1_pd(set.b1),
                        _mm_set1_pd(set.b2),
                        _mm_set1_pd(set.a1),
                        _mm_set1_pd(set.a2),
                        _mm_set_pd(band.rightChannel.state1, band.leftChannel.state1),
                        _mm_set_pd(band.rightChannel.state2, band.leftChannel.state2),
                        passes[index].left,
                        passes[index].right};
    }
    for (int frame = 0; frame < frames; ++frame) {
#pragma GCC unroll 4
        for (std::size_t index = 0; index < Count; ++index) {
            Lanes& pass = lanes[index];
            const __m128d sample =
                _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(pass.left + frame), _mm_load_ss(pass.right + frame)));
            const __m128d output = _mm_add_pd(_mm_mul_pd(pass.b0, sample), pass.state1);
            pass.state1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(pass.b1, sample), _mm_mul_pd(pass.a1, output)), pass.state2);
            pass.state2 = _mm_add_pd(_mm_mul_pd(pass.b2, sample), _mm_mul_pd(pass.a2, output));
            const __m128 narrowed = _mm_cvtpd_ps(output);
            _mm_store_ss(pass.left + frame, narrowed);
            _mm_store_ss(pass.right + frame, _mm_shuffle_ps(narrowed, narrowed, 1));
        }
    }
    for (std::size_t index = 0; index < Count; ++index) {
        kvEqualizerBand& band = *passes[index].band;
        _mm_storel_pd(&band.leftChannel.state1, lanes[index].state1);
        _mm_storeh_pd(&band.rightChannel.state1, lanes[index].state1);
        _mm_storel_pd(&band.leftChannel.state2, lanes[index].state2);
        _mm_storeh_pd(&band.rightChannel.state2, lanes[index].state2);
    }
}

void kvEqualizerBand::crossfade(float* left, float* right, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        const float position = fade.next();
        const auto between = [&](float Coefficients::*term) {
            return fadeEnd.*term + position * (current.*term - fadeEnd.*term);
        };
        const Coefficients set{between(&Coefficients::b0), between(&Coefficients::b1), between(&Coefficients::b2),
                               between(&Coefficients::a1), between(&Coefficients::a2)};
        left[frame] = leftChannel.tick(set, left[frame]);
        right[frame] = rightChannel.tick(set, right[frame]);
    }
    if (fade.hasEnded()) {
        current = fadeEnd;
        crossfading = false;
    }
}

bool kvEqualizerBand::getMagnitudeResponse(std::span<const float> frequencies, std::span<float> magnitudes) const {
    if (!target.active)
        return false;
    // At the lower rates the curve is drawn as if at twice the rate, which keeps it from bending near the top.
    const double nyquistAngle = sampleRate > kFullRateDrawingAboveHz ? std::numbers::pi : 0.5 * std::numbers::pi;
    const BiquadDesign design = designAt(nyquistAngle * settings.frequency);
    for (std::size_t point = 0; point < std::min(frequencies.size(), magnitudes.size()); ++point)
        magnitudes[point] = static_cast<float>(design.magnitudeAt(nyquistAngle * frequencies[point]));
    return true;
}

} // namespace Nimb::T7M
