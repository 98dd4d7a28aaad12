// Angles, decibels and equal-tempered pitch. Any thread.
#pragma once

#include <cmath>
#include <numbers>

namespace Fendrel::Dsp {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kHalfPi = 0.5f * kPi;
inline constexpr float kTwoPi = 2.0f * kPi;

/// The highest corner that a filter takes, as a share of the sample rate.
inline constexpr float kMaxCutoffRatio = 0.499f;

/// The lowest level that `linearToDb` reports, and the gain that it stands for.
inline constexpr float kSilenceDb = -150.0f;
inline constexpr float kSilenceGain = 3.1622777e-8f;

inline float dbToLinear(float gainDb) {
    constexpr float kNepersPerDb = 0.115129255f;
    return std::exp(gainDb * kNepersPerDb);
}

/// `kSilenceDb` for anything quieter than that, for a negative gain and for NaN.
inline float linearToDb(float gain) {
    constexpr float kDbPerNeper = 8.685889f;
    return gain >= kSilenceGain ? std::log(gain) * kDbPerNeper : kSilenceDb;
}

inline float semitonesToRatio(float semitones) {
    return std::exp2(semitones / 12.0f);
}

/// The ratio of a whole number of semitones, rounded once from the exact value: an octave more is twice as much.
inline float equalTemperedRatio(int semitones) {
    return static_cast<float>(std::exp2(semitones / 12.0));
}

inline float ratioToSemitones(float ratio) {
    return 12.0f * std::log2(ratio);
}

inline constexpr float kConcertPitchNote = 69.0f;
inline constexpr float kConcertPitchHz = 440.0f;

/// Exact between whole notes too, where a tuning scale interpolates linearly.
inline float noteToHz(float note) {
    return kConcertPitchHz * semitonesToRatio(note - kConcertPitchNote);
}

inline float hzToNote(float frequencyHz) {
    return kConcertPitchNote + ratioToSemitones(frequencyHz / kConcertPitchHz);
}

} // namespace Fendrel::Dsp
