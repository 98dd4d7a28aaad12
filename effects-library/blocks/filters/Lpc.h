// Linear prediction: the reflection coefficients of a signal, and the all-pole lattice filter that they describe.
#pragma once

#include <span>
#include <vector>

namespace Nimb::T7M {

class kvLpc {
public:
    static constexpr int kMaxAnalysisOrder = 127;

    /// The caller keeps the coefficients and the gain, and may change them at any time. With several `sets` of states,
    /// which the samples use in turn, the filter's response is that of a rate so many times lower. Allocates, and
    /// clears the states, only when the order or the number of sets changes.
    void configure(const float* newCoefficients, int newOrder, const float* newGain, int sets);
    void clear();

    float tick(float input) {
        currentSet = currentSet + 1 < stateSets ? currentSet + 1 : 0;
        float* const row = states.data() + currentSet * (order + 1);
        float sample = *gain * input;
        for (int stage = order - 1; stage >= 0; --stage) {
            sample -= coefficients[stage] * row[stage];
            row[stage + 1] = row[stage] + coefficients[stage] * sample;
        }
        return row[0] = sample;
    }
    /// Filters `count` samples, `stride` apart, in place.
    void process(float* samples, int count, int stride = 1);

    /// Both fill `result`, whose size is the order, and answer the root of the prediction error. A silent signal ends
    /// the analysis early: the answer is 0, and the later coefficients are left as they were.
    static float reflectionFromSignal(std::span<float> result, std::span<const float> signal);
    /// `autocorrelation` has one value more than `result`.
    static float reflectionFromAutocorrelation(std::span<float> result, std::span<const float> autocorrelation);

private:
    const float* coefficients = nullptr;
    const float* gain = nullptr;
    int order = 0;
    int stateSets = 1;
    int currentSet = 0;
    std::vector<float> states;
};

} // namespace Nimb::T7M
