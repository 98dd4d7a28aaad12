/*
 * Computes the loop frame by frame from decaying sines and noise. Each frame works out which
 * eighth it lies in and how long ago that began, and the kick, hi-hat and arpeggio follow from
 * those two values. Only the noise generator carries state from one frame to the next.
 */
#include "tools/host/DemoLoop.h"

#include <cmath>
#include <numbers>
#include <random>

namespace Host {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// Semitones from A3, one for each eighth of the bar.
constexpr int kArpeggio[] = {0, 7, 3, 10, 12, 7, 5, 3};

double kick(double seconds) {
    // The phase in cycles, not the frequency: its slope starts at 48 + 3 * 35 = 153 Hz and falls
    // towards 48 Hz.
    const double cycles = 48.0 * seconds + 3.0 * (1.0 - std::exp(-35.0 * seconds));
    return std::sin(kTwoPi * cycles) * std::exp(-14.0 * seconds);
}

/// A few harmonics, of which the higher die away sooner.
double pluck(double seconds, int semitones) {
    constexpr int kHarmonics = 8;
    const double hz = 220.0 * std::exp2(semitones / 12.0);
    double sum = 0.0;
    for (int harmonic = 1; harmonic <= kHarmonics; ++harmonic)
        sum += std::sin(kTwoPi * hz * harmonic * seconds) * std::exp(-(18.0 + 3.0 * harmonic) * seconds) / harmonic;
    return sum;
}

} // namespace

Audio makeDemoLoop(std::size_t frames, double sampleRate, double tempo) {
    // An eighth is half a beat: 0.25 seconds at 120 BPM.
    const double secondsPerEighth = 30.0 / tempo;
    // Keeps its default seed, so equal arguments give the same noise in every run.
    std::minstd_rand random;
    Audio audio(2, std::vector<float>(frames));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double seconds = static_cast<double>(frame) / sampleRate;
        const auto eighth = static_cast<std::size_t>(seconds / secondsPerEighth);
        const double sinceEighth = seconds - static_cast<double>(eighth) * secondsPerEighth;
        const bool isOffBeat = eighth % 2 == 1;

        const double noise = 2.0 * static_cast<double>(random()) / std::minstd_rand::max() - 1.0;
        const double hat = isOffBeat ? 0.08 * noise * std::exp(-90.0 * sinceEighth) : 0.0;
        // The kick starts on even eighths. On odd ones the added eighth lets the same kick ring on
        // instead of striking again.
        const double low = 0.35 * kick(sinceEighth + (isOffBeat ? secondsPerEighth : 0.0));
        const double note = 0.18 * pluck(sinceEighth, kArpeggio[eighth % std::size(kArpeggio)]);
        audio[0][frame] = static_cast<float>(low + note + 0.5 * hat);
        audio[1][frame] = static_cast<float>(low + 0.8 * note + hat);
    }
    return audio;
}

} // namespace Host
