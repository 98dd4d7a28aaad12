/*
 * Generates test signals and measures given ones. The generators return vectors of their own,
 * while the measurements read a view and keep no state, so calls can come in any order. The level
 * checks build on one another: `largestDifference` relies on `peak`, which relies on `allFinite`
 * and `peakIndex`. The two frequency responses share `correlate`, and `decayTime` looks for its
 * two points with `frameWhereRemains`.
 */
#include "tests/support/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>

namespace Testing {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double energy(SignalView signal) {
    // The initial 0.0 makes the sum a double, and the squares are doubles too, so long signals
    // lose little precision.
    return std::accumulate(signal.begin(), signal.end(), 0.0,
                           [](double sum, double sample) { return sum + sample * sample; });
}

/// The magnitude of one frequency in the signal, each frame weighted by `window`.
template <typename Window>
double correlate(SignalView signal, double cyclesPerFrame, Window window) {
    std::complex<double> sum;
    for (std::size_t frame = 0; frame < signal.size(); ++frame) {
        const auto position = static_cast<double>(frame);
        // Turning the signal back by the frequency sought makes that component stand still and add
        // up, while others go round and largely cancel.
        sum += window(position) * signal[frame] * std::polar(1.0, -kTwoPi * cyclesPerFrame * position);
    }
    return std::abs(sum);
}

/// The first frame from which on no more than `share` of the energy remains.
std::size_t frameWhereRemains(SignalView signal, double share) {
    const double limit = energy(signal) * share;
    double remaining = 0.0;
    std::size_t frame = signal.size();
    for (; frame > 0 && remaining <= limit; --frame)
        remaining += static_cast<double>(signal[frame - 1]) * signal[frame - 1];
    return frame;
}

} // namespace

Signal constant(std::size_t frames, float level) {
    return Signal(frames, level);
}

Signal impulse(std::size_t frames, float level, std::size_t at) {
    Signal signal(frames);
    // Throws when `at` is not below `frames`.
    signal.at(at) = level;
    return signal;
}

Signal sine(std::size_t frames, double hz, double sampleRate, float amplitude) {
    Signal signal(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
        signal[frame] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * static_cast<double>(frame) / sampleRate));
    return signal;
}

Signal noise(std::size_t frames, float amplitude, unsigned seed) {
    // The standard fixes the numbers of this generator but not those of its distributions, so the
    // scaling is done by hand: 0 becomes -amplitude and the maximum +amplitude.
    std::mt19937 random(seed);
    Signal signal(frames);
    for (float& sample : signal)
        sample = static_cast<float>(amplitude * (2.0 * static_cast<double>(random()) / std::mt19937::max() - 1.0));
    return signal;
}

SignalView lastFrames(SignalView signal, std::size_t frames) {
    return signal.last(std::min(frames, signal.size()));
}

bool allFinite(SignalView signal) {
    return std::ranges::all_of(signal, [](float sample) { return std::isfinite(sample); });
}

float peak(SignalView signal) {
    // Comparisons with a NaN are false, so the search for the largest magnitude could pass over
    // one. The check has to come first.
    if (!allFinite(signal))
        return std::numeric_limits<float>::infinity();
    return signal.empty() ? 0.0f : std::abs(signal[peakIndex(signal)]);
}

std::size_t peakIndex(SignalView signal) {
    const auto largest = std::ranges::max_element(signal, {}, [](float sample) { return std::abs(sample); });
    return static_cast<std::size_t>(largest - signal.begin());
}

double rms(SignalView signal) {
    return std::sqrt(energy(signal) / static_cast<double>(signal.size()));
}

double decibels(double level) {
    return 20.0 * std::log10(level);
}

float largestDifference(SignalView first, SignalView second) {
    if (first.size() != second.size())
        return std::numeric_limits<float>::infinity();
    // Equal infinities differ by a NaN, which `peak` also turns into infinity.
    Signal difference(first.size());
    std::ranges::transform(first, second, difference.begin(), std::minus());
    return peak(difference);
}

std::size_t onset(SignalView signal, float threshold) {
    const auto first = std::ranges::find_if(signal, [=](float sample) { return std::abs(sample) > threshold; });
    return static_cast<std::size_t>(first - signal.begin());
}

double amplitudeAt(SignalView signal, double hz, double sampleRate) {
    const auto length = static_cast<double>(signal.size());
    const auto hann = [=](double position) { return 0.5 - 0.5 * std::cos(kTwoPi * position / length); };
    // A sine of amplitude A has A/2 at its positive frequency and the window averages 1/2, so the
    // sum is about A * length / 4.
    return correlate(signal, hz / sampleRate, hann) * 4.0 / length;
}

double responseAt(SignalView impulseResponse, double hz, double sampleRate) {
    return correlate(impulseResponse, hz / sampleRate, [](double) { return 1.0; });
}

double toneFrequency(SignalView signal, double sampleRate) {
    // Crossings are placed between frames by a straight line: -0.25 at frame 9 and 0.75 at frame
    // 10 give 10 - 0.75 / 1 = 9.25.
    std::vector<double> crossings;
    for (std::size_t frame = 1; frame < signal.size(); ++frame)
        if (signal[frame - 1] < 0.0f && signal[frame] >= 0.0f)
            crossings.push_back(static_cast<double>(frame) - signal[frame] / (signal[frame] - signal[frame - 1]));
    if (crossings.size() < 2)
        return 0.0;
    // The first and last of n crossings are n - 1 periods apart.
    return sampleRate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

double decayTime(SignalView impulseResponse, double sampleRate) {
    // At -5 dB about 0.316 of the energy remains. The smaller share at -35 dB is never reached
    // earlier, so the unsigned difference below cannot wrap. It spans 30 dB, hence the doubling.
    // Silence gives 0.
    const std::size_t start = frameWhereRemains(impulseResponse, std::pow(10.0, -0.5));
    const std::size_t end = frameWhereRemains(impulseResponse, std::pow(10.0, -3.5));
    return 2.0 * static_cast<double>(end - start) / sampleRate;
}

} // namespace Testing
