#include "effects-library/pitch/tuning/Tuning.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <algorithm>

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

float Tonality::noteAt(float frequencyHz) const {
    return ratioToSemitones(frequencyHz / referenceHz);
}

int Tonality::nearestNote(float note) {
    return static_cast<int>(std::ceil(note - 0.5f));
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
    const float timeMs = blend(startMs, laterMs, std::min(voicedMs / kNoteStartMs, 1.0f));
    const float share = std::min(2.0f * elapsedMs / timeMs, 1.0f);
    semitones += hardClip((targetSemitones - semitones) * share, kLargestStepSemitones);
    voicedMs += elapsedMs;
}

} // namespace Nimb::T7M
