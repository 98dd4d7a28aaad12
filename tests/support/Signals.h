// Test signals, and the measurements that a listener would make of them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Testing {

using Signal = std::vector<float>;
using SignalView = std::span<const float>;

struct StereoSignal {
    Signal left;
    Signal right;
};

Signal constant(std::size_t frames, float level);
Signal impulse(std::size_t frames, float level = 1.0f, std::size_t at = 0);
Signal sine(std::size_t frames, double hz, double sampleRate, float amplitude = 1.0f);
/// Uniform, and the same on every system for the same seed.
Signal noise(std::size_t frames, float amplitude = 1.0f, unsigned seed = 1);

SignalView lastFrames(SignalView signal, std::size_t frames);

bool allFinite(SignalView signal);
float peak(SignalView signal);
std::size_t peakIndex(SignalView signal);
double rms(SignalView signal);
double decibels(double level);
/// Infinite when the lengths differ or a sample is not a number.
float largestDifference(SignalView first, SignalView second);
/// The first frame whose magnitude is above `threshold`, or the length when there is none.
std::size_t onset(SignalView signal, float threshold = 0.0f);

/// The amplitude of the signal's steady component at `hz`.
double amplitudeAt(SignalView signal, double hz, double sampleRate);
/// The gain at `hz` of a filter with this impulse response.
double responseAt(SignalView impulseResponse, double hz, double sampleRate);
/// The frequency of a plain tone, from its rising zero crossings; 0 with fewer than two.
double toneFrequency(SignalView signal, double sampleRate);
/// The seconds that an impulse response takes to fall by 60 dB, from the slope of its energy between -5 and -35 dB.
double decayTime(SignalView impulseResponse, double sampleRate);

} // namespace Testing
