/*
 * Feeds the input into a history and has one voice replay it in grains at a corrected pitch, the
 * same on both outputs. While making samples, the voice calls back into correctPitch once per
 * grain; that picks a note of the scale, moves the glide towards it and returns the frequency to
 * play. The aim chosen there is kept for the next choice and for getData.
 */
#include "effects-library/pitch/tuning/AutoTune.h"

#include "dsp/maths/Shapers.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kRetuneType(1.0f, 1000.0f, "ms", "%.0f");
const kvParameterTypeString kDetectionType("Unworried|Default|Selective|Picky|Blind");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "RetuneTime", .name = "Retune Time", .type = &kRetuneType, .defaultValue = 0.5f},
    {.id = "Detection", .type = &kDetectionType, .defaultValue = 0.33f},
    {.id = "Range", .name = "Voice Range", .type = &kvTypeVoiceRange, .defaultValue = 0.5f},
    {.id = "Key", .type = &kvTypeKey, .defaultValue = 0.0f},
    {.id = "Scale", .type = &kvTypeScale, .defaultValue = 0.08f},
    {.id = "Reference", .type = &kvTypeReference, .defaultValue = 0.5f},
};
// This catches a missing or extra entry, but not two in the wrong order: the table follows the
// Parameter enum.
static_assert(std::size(kParameters) == AutoTune::kParameterCount);

constexpr double kHistorySeconds = 0.1;
/// The shelf gives back the treble that the grains' interpolation takes.
constexpr float kShelfHz = 8000.0f;
constexpr float kShelfAmplitude = 1.224f;
constexpr float kShelfSlope = 0.7f;
/// In semitones: a pitch between two notes stays with the direction in which it was last corrected.
constexpr float kHysteresis = 0.2f;
/// Ten octaves: the notes are counted from far below any voice.
constexpr float kNoteOffset = 120.0f;

} // namespace

AutoTune::AutoTune(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
    voice.attach(0, *this, history);
}

void AutoTune::prepare() {
    history.reset(sampleRate, kHistorySeconds);
    tailLength = history.full.length();
    voice.init(sampleRate, 0.0f);
    outputShelf.setHighShelf(kShelfHz, kShelfAmplitude, kShelfSlope, 1.0f, sampleRate, true);
    glide = {};
    aim.reset();
    // Has to come last: the fresh glide has lost its retune time, and setRange works out the
    // voice's delay from the sample rate that init stores.
    reapplyParameters();
}

void AutoTune::applyParameter(int index, float value) {
    switch (index) {
    case kRetuneTime:
        glide.setTime(kRetuneType.toPlain(value));
        break;
    case kDetection:
        voice.setDetection(kDetectionType.toStep(value));
        break;
    case kRange:
        voice.setRange(voiceRangeAt(value).lowestHz, voiceRangeAt(value).highestHz);
        break;
    case kKey:
        tonality.key = kvTypeKey.toStep(value);
        break;
    case kScale:
        tonality.scale = kvTypeScale.toStep(value);
        break;
    case kReference:
        tonality.referenceHz = kvTypeReference.toPlain(value);
        break;
    }
}

kvData AutoTune::getData(int code) {
    switch (code) {
    case kNoteNameQuery: {
        std::string_view name = "-";
        if (aim)
            name = kvTypeKey.getChoices()[static_cast<std::size_t>(pitchClassOf(aim->note))];
        return {name.data(), static_cast<int>(name.size())};
    }
    case kTuningQuery:
        return answer(aim ? hardClip(glide.semitones) : 0.0f);
    default:
        return {};
    }
}

/// Each of the two notes around the sung pitch has a stand-in in the scale. The closer one wins.
AutoTune::Aim AutoTune::chooseAim(float sungNote) const {
    // The cast rounds down only while the note is positive, which kNoteOffset sees to. A sung 60.7
    // gives nearest 61 and deviation -0.3; aiming at 61 then corrects by +0.3, aiming at 60 by
    // -0.7.
    const auto whole = static_cast<int>(sungNote);
    const float fraction = sungNote - static_cast<float>(whole);
    const bool roundsUp = fraction > 0.5f;
    const int nearest = roundsUp ? whole + 1 : whole;
    const float deviation = roundsUp ? fraction - 1.0f : fraction;
    const auto aimFrom = [&](int note) {
        const int target = note + tonality.stepToScale(note);
        return Aim{target, static_cast<float>(target - nearest) - deviation};
    };
    // With both notes in the scale, 60.55 is 0.45 below 61 and 0.55 above 60. If the last
    // correction went down, 60 counts as 0.35 away and wins.
    const auto distance = [this](const Aim& candidate) {
        const bool sameDirection = aim && aim->correction * candidate.correction > 0.0f;
        return std::max(std::abs(candidate.correction) - (sameDirection ? kHysteresis : 0.0f), 0.0f);
    };
    const Aim first = aimFrom(nearest);
    const Aim second = aimFrom(deviation < 0.0f ? nearest - 1 : nearest + 1);
    return distance(second) < distance(first) ? second : first;
}

float AutoTune::correctPitch(int /*voiceIndex*/, bool voiced, float frequencyHz, float elapsedMs) {
    if (!voiced) {
        // With the aim gone, the next pitch is chosen without a favoured direction. The leftover
        // glide halves with each unvoiced grain: 0.8, 0.4, 0.2.
        aim.reset();
        glide.semitones *= 0.5f;
        glide.voicedMs = 0.0f;
        return frequencyHz;
    }
    aim = chooseAim(tonality.noteAt(frequencyHz, kNoteOffset));
    glide.advance(aim->correction, elapsedMs);
    return ratioOf(glide.semitones) * frequencyHz;
}

void AutoTune::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;
    for (int frame = 0; frame < block.frames; ++frame) {
        // The voice cuts its grains by age, counted back from the newest frame, so the history
        // must advance one frame for each sample.
        history.push(block.inLeft[frame], block.inRight[frame]);
        block.outLeft[frame] = block.outRight[frame] = outputShelf.process(voice.processSample());
    }
}

} // namespace Nimb::T7M
