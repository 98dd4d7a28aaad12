#include "effects-library/blocks/filters/Lpc.h"

#include "dsp/maths/VSimd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Nimb::T7M {
namespace {

constexpr float kSmallestError = 1e-20f;
/// A floor of white noise keeps the recursion stable on pure tones.
constexpr float kNoiseFloorFactor = 1.001f;

using Fendrel::Dsp::Quad;
constexpr std::size_t kLanes = 4;
/// How many lanes of lags are summed in one pass over the signal.
constexpr std::size_t kMostGroups = 4;

/// The autocorrelation at the lags from `firstLag` on, four to a group and below `lags`, each summed term by term in
/// turn from the start of the signal: a pairwise sum would round differently. The lags run side by side up to where
/// the farthest of them ends, so that no sum waits on the one before it; then each adds its last few terms alone.
template <std::size_t... Group>
void autocorrelate(std::span<float> autocorrelation, std::span<const float> signal, std::size_t firstLag,
                   std::size_t lags, std::index_sequence<Group...> /*groups*/) {
    std::array<Quad, sizeof...(Group)> sums;
    sums.fill(0.0f);
    const std::size_t farthestLag = firstLag + sizeof...(Group) * kLanes - 1;
    const std::size_t shared = signal.size() > farthestLag ? signal.size() - farthestLag : 0;
    for (std::size_t index = 0; index < shared; ++index) {
        const Quad sample = signal[index];
        ((sums[Group] = sums[Group] + Quad::load(&signal[index + firstLag + Group * kLanes]) * sample), ...);
    }
    for (std::size_t group = 0; group < sums.size(); ++group) {
        const std::array<float, kLanes> shares = sums[group].toArray();
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::size_t lag = firstLag + group * kLanes + lane;
            if (lag >= lags)
                return;
            float sum = shares[lane];
            for (std::size_t index = shared; index + lag < signal.size(); ++index)
                sum += signal[index + lag] * signal[index];
            autocorrelation[lag] = sum;
        }
    }
}

} // namespace

void kvLpc::configure(const float* newCoefficients, int newOrder, const float* newGain, int sets) {
    coefficients = newCoefficients;
    gain = newGain;
    sets = std::max(sets, 1);
    if (newOrder == order && sets == stateSets && !states.empty())
        return;
    order = newOrder;
    stateSets = sets;
    currentSet = 0;
    states.assign(static_cast<std::size_t>(stateSets) * static_cast<std::size_t>(order + 1), 0.0f);
}

void kvLpc::clear() {
    std::ranges::fill(states, 0.0f);
}

void kvLpc::process(float* samples, int count, int stride) {
    for (int index = 0; index < count; ++index)
        samples[index * stride] = tick(samples[index * stride]);
}

float kvLpc::reflectionFromSignal(std::span<float> result, std::span<const float> signal) {
    std::array<float, kMaxAnalysisOrder + 1> autocorrelation{};
    const std::size_t lags = std::min({result.size() + 1, autocorrelation.size(), signal.size()});
    for (std::size_t firstLag = 0; firstLag < lags; firstLag += kMostGroups * kLanes) {
        switch (std::min(kMostGroups, (lags - firstLag + kLanes - 1) / kLanes)) {
        case 1:
            autocorrelate(autocorrelation, signal, firstLag, lags, std::make_index_sequence<1>());
            break;
        case 2:
            autocorrelate(autocorrelation, signal, firstLag, lags, std::make_index_sequence<2>());
            break;
        case 3:
            autocorrelate(autocorrelation, signal, firstLag, lags, std::make_index_sequence<3>());
            break;
        default:
            autocorrelate(autocorrelation, signal, firstLag, lags, std::make_index_sequence<kMostGroups>());
        }
    }
    return reflectionFromAutocorrelation(result, autocorrelation);
}

// The Levinson-Durbin recursion.
float kvLpc::reflectionFromAutocorrelation(std::span<float> result, std::span<const float> autocorrelation) {
    std::array<float, kMaxAnalysisOrder> predictor{};
    float error = kNoiseFloorFactor * autocorrelation[0];
    for (std::size_t stage = 0; stage < std::min(result.size(), predictor.size()); ++stage) {
        float residual = -autocorrelation[stage + 1];
        for (std::size_t tap = 0; tap < stage; ++tap)
            residual -= predictor[tap] * autocorrelation[stage - tap];
        if (std::abs(error) < kSmallestError) {
            result[stage] = residual;
            return 0.0f;
        }

        const float reflection = residual / error;
        const auto previous = predictor;
        for (std::size_t tap = 0; tap < stage; ++tap)
            predictor[tap] += reflection * previous[stage - 1 - tap];
        result[stage] = predictor[stage] = reflection;
        error *= 1.0f - reflection * reflection;
    }
    return error < kSmallestError ? 0.0f : std::sqrt(error);
}

} // namespace Nimb::T7M
