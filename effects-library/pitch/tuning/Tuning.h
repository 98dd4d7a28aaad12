// The musical side of the tuning effects: voice ranges, keys, scales, and the glide to a new pitch.
#pragma once

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {

extern const kvParameterTypeString kvTypeVoiceRange;
/// The twelve pitch classes, which count from A.
extern const kvParameterTypeString kvTypeKey;
extern const kvParameterTypeString kvTypeScale;
/// The frequency of A4.
extern const kvParameterTypeFloat kvTypeReference;

struct VoiceRange {
    float lowestHz = 0.0f;
    float highestHz = 0.0f;
};

/// The range that a value of `kvTypeVoiceRange` chooses.
VoiceRange voiceRangeAt(float value);

constexpr int kPitchClasses = 12;

/// From 0 to 11, also for a negative note.
constexpr int pitchClassOf(int note) {
    return (note % kPitchClasses + kPitchClasses) % kPitchClasses;
}

/// The tuning effects step by powers of this single-precision semitone.
inline constexpr float kSemitoneRatio = 1.0594631f;

/// The semitones of a frequency ratio, and the ratio of a number of semitones.
float semitonesOf(float ratio);
float ratioOf(float semitones);

struct Tonality {
    /// The semitones from the reference, plus `offset`: whole octaves keep a sung note positive.
    float noteAt(float frequencyHz, float offset) const;
    /// The whole note below a positive note, or above it from half a semitone on.
    static int nearestNote(float note);
    /// The semitones from a note to the one of the scale that stands in for it.
    int stepToScale(int note) const;

    int key = 0;
    int scale = 0;
    float referenceHz = 440.0f;
};

/// How a voice's shift approaches the one that it should have.
struct RetuneGlide {
    void setTime(float milliseconds);
    void advance(float targetSemitones, float elapsedMs);

    float semitones = 0.0f;
    /// The start of a sung note is corrected faster than its sustain.
    float voicedMs = 0.0f;
    float startMs = 1.0f;
    float laterMs = 1.0f;
};

} // namespace Nimb::T7M
