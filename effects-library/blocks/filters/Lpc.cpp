#include "effects-library/blocks/filters/Lpc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Nimb::T7M {
namespace {

constexpr float kSmallestError = 1e-20f;
/// A floor of white noise keeps the recursion stable on pure tones.
constexpr float kNoiseFloorFactor = 1.001f;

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
    for (std::size_t lag = 0; lag < lags; ++lag) {
        const auto shifted = signal.subspan(lag);
        // Term by term, in turn: a pairwise sum would round differently.
        autocorrelation[lag] = std::inner_product(shifted.begin(), shifted.end(), signal.begin(), 0.0f);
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
