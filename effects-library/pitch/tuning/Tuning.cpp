#include "effects-library/pitch/tuning/Tuning.h"

#include "dsp/maths/Clamp.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

constexpr VoiceRange kVoiceRanges[] = {{55, 300}, {72, 400}, {108, 600}, {144, 800}, {205, 1100}};

/// By scale, and by semitones above the key.
constexpr int kStepsToScale[][kPitchClasses] = {
    {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0},       // Major
    {0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, -1},    // Minor
    {0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 1, 0},     // Harm Min
    {0, 1, 0, 0, -1, 0, 1, 0, 1, 0, 1, 0},      // Melo Min
    {0, 1, 0, 0, -1, 0, 1, 0, 1, 0, 0, -1},     // Dorian
    {0, 0, -1, 0, -1, 0, 1, 0, 0, -1, 0, -1},   // Phrygian
    {0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0},       // Lydian
    {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, -1},      // Mixo
    {0, 0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1},  // Locrian
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // Chromatic
    {0, -1, 1, 0, -1, 0, 1, 0, -1, -2, 0, -1},  // Penta
    {0, -1, -2, 1, 0, -1, 1, 0, -1, -2, 2, 1},  // Maj Triad
    {0, -1, 1, 0, -1, 2, 1, 0, -1, -2, 2, 1},   // Min Triad
    {0, -1, -2, -3, -4, -5, -6, 5, 4, 3, 2, 1}, // Root
};

constexpr float kNoteStartMs = 200.0f;
constexpr float kLargestStepSemitones = 2.0f;
/// Once a note has settled, a Retune Time below 5 ms stays as it is; from 5 ms on the time grows five times as fast
/// as the control, to 80 ms at 20 ms, and a longer one takes at least 80 ms.
constexpr float kUnstretchedRetuneMs = 5.0f;
constexpr float kStretchedRetuneMs = 20.0f;
constexpr float kRetuneStretch = 5.0f;
constexpr float kShortestLaterRetuneMs = 80.0f;

} // namespace

const kvParameterTypeString kvTypeVoiceRange("Very Low|Low|Mid|High|Very High");
const kvParameterTypeString kvTypeKey("A|A#|B|C|C#|D|D#|E|F|F#|G|G#");
const kvParameterTypeString kvTypeScale("Major|Minor|Harm Min|Melo Min|Dorian|Phrygian|Lydian|Mixo|Locrian|Chromatic|"
                                        "Penta|Maj Triad|Min Triad|Root");
const kvParameterTypeFloat kvTypeReference(420.0f, 460.0f, "Hz", "%.1f");

VoiceRange voiceRangeAt(float value) {
    return choiceEntry(kVoiceRanges, value);
}

float semitonesOf(float ratio) {
    return std::log(ratio) / std::log(kSemitoneRatio);
}

float ratioOf(float semitones) {
    return std::pow(kSemitoneRatio, semitones);
}

float Tonality::noteAt(float frequencyHz, float offset) const {
    return semitonesOf(frequencyHz / referenceHz) + offset;
}

int Tonality::nearestNote(float note) {
    const auto whole = static_cast<int>(note);
    return note - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

int Tonality::stepToScale(int note) const {
    return clampedEntry(kStepsToScale, scale)[pitchClassOf(note - key)];
}

void RetuneGlide::setTime(float milliseconds) {
    startMs = milliseconds;
    if (milliseconds < kUnstretchedRetuneMs)
        laterMs = milliseconds;
    else if (milliseconds < kStretchedRetuneMs)
        laterMs = kUnstretchedRetuneMs + kRetuneStretch * (milliseconds - kUnstretchedRetuneMs);
    else
        laterMs = std::max(kShortestLaterRetuneMs, milliseconds);
}

void RetuneGlide::advance(float targetSemitones, float elapsedMs) {
    const float error = targetSemitones - semitones;
    const float noteAge = std::min(1.0f, voicedMs / kNoteStartMs);
    // The step covers the error in half the retune time, and never passes the target.
    float step = error / (((1.0f - noteAge) * startMs + noteAge * laterMs) * 0.5f) * elapsedMs;
    if (error > 0.0f)
        step = std::min(error, step);
    if (error < 0.0f && error > step)
        step = error;
    if (std::abs(step) > kLargestStepSemitones)
        step = std::copysign(kLargestStepSemitones, step);
    semitones += step;
    voicedMs += elapsedMs;
}

} // namespace Nimb::T7M
