/*
 * Mixes a sung line with four shifted copies of itself. Each frame goes into one shared history,
 * from which the four singers make their samples. A singer learns the frequency it should sound
 * from `correctPitch`, which takes the wanted shift from `shiftFor` and smooths it with the
 * voice's glide. The samples then pass each voice's delay and pan gains, and their sum runs
 * through three peak filters before it joins the lead, which bypasses them. Parameter changes
 * mostly set targets, intervals and requested delays, so `prepare` applies them before it resets
 * the parts that start from them.
 */
#include "effects-library/pitch/tuning/VocalHarmonizer.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/Levels.h"
#include "effects-library/pitch/NoteMessage.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kSmoothType(5.0f, 200.0f, "ms", "%.0f");
const kvParameterTypeString kModeType("Scale|Chroma|Fixed");
const kvParameterTypeFloat kFormantType(-7.0f, 7.0f, "", "%.1f");
const kvParameterTypeFloat kEqGainType(-12.0f, 12.0f, "dB", "%.1f");
const kvParameterTypeFloat kEqHighType(1000.0f, 20000.0f, "Hz", "%.0f");
const kvParameterTypeFloat kEqMidType(200.0f, 4000.0f, "Hz", "%.0f");
const kvParameterTypeFloat kEqLowType(20.0f, 800.0f, "Hz", "%.0f");

// A name with a minus tells the degree that is reached an octave lower, not the distance down:
// "7th-" is 10 - 12 = -2 semitones and "3rd-" is 3 - 12 = -9. Names and table share one order, so
// an entry added to one needs its partner in the other.
const kvParameterTypeString
    kScaleNoteType("Oct+|7th+|6th+|5th+|4th+|3rd+|2nd+|Unison|7th-|6th-|5th-|4th-|3rd-|2nd-|Oct-");
/// The smaller form of each interval. A voice takes the larger one where this would leave the scale.
constexpr int kScaleIntervals[] = {12, 10, 8, 7, 5, 3, 1, 0, -2, -4, -5, -7, -9, -11, -12};
const kvParameterTypeString
    kChromaNoteType("+24|+23|+22|+21|+20|+19|+18|+17|+16|+15|+14|+13|+12|+11|+10|+9|+8|+7|+6|+5|+4|+3|+2|+1|0|"
                    "-1|-2|-3|-4|-5|-6|-7|-8|-9|-10|-11|-12|-13|-14|-15|-16|-17|-18|-19|-20|-21|-22|-23|-24");
// The list runs from high to low, so an interval is this number minus the choice: choice 5 gives
// +19, choice 24 gives 0 and choice 48 gives -24.
constexpr int kHighestChromaInterval = 24;
const kvParameterTypeString kFixedNoteType(
    "G#6|G6|F#6|F6|E6|D#6|D6|C#6|C6|B5|A#5|A5|G#5|G5|F#5|F5|E5|D#5|D5|C#5|C5|B4|A#4|A4|G#4|G4|F#4|F4|E4|D#4|D4|C#4|C4|"
    "B3|A#3|A3|G#3|G3|F#3|F3|E3|D#3|D3|C#3|C3|B2|A#2|A2|G#2|G2|F#2|F2|E2|D#2|D2|C#2|C2|B1|A#1|A1|G#1|G1");
// The place of A1 in the list, counted from 0. The first entry, G#6, thus lies 59 semitones above
// A1, A4 is choice 23 and gives 36, and the two names after A1 give -1 and -2.
constexpr int kHighestFixedInterval = 59;
/// A1, three octaves below the reference, is the fixed note of interval 0.
constexpr float kA1ShareOfReference = 0.125f;
/// Five octaves: the notes are counted from far below any voice.
constexpr float kNoteOffset = 60.0f;

const kvParameterTypeSquared kFreeDelayType(0.0f, 1000.0f, "ms", "%.1f");
// A beat is a quarter note here: "1/8D" is 0.5 * 1.5 = 0.75 beats and "1/8T" is 0.5 * 2 / 3 = 1/3.
// Entries belong to the names below by position.
constexpr double kDelayBeats[] = {0,       0.0625, 1.0 / 12, 0.09375, 0.125, 1.0 / 6, 0.1875, 0.25, 1.0 / 3, 0.375, 0.5,
                                  2.0 / 3, 0.75,   1,        4.0 / 3, 1.5,   2,       2.5,    3,    3.5,     4};
const kvParameterTypeDivision kSyncedDelayType(
    "0|1/64|1/32T|1/64D|1/32|1/16T|1/32D|1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|1/2T|1/4D|1/2|5/8|3/4|7/8|4/4", kDelayBeats);

// The rows must stand in the order of `Parameter`, since they are found by number. The assertion
// after the table catches a missing row, but not two that are swapped. For the Note and Delay rows
// the type is only the initial one: a change of mode or sync exchanges it.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Range", .name = "Voice Range", .type = &kvTypeVoiceRange, .defaultValue = 0.5f},
    {.id = "Key", .type = &kvTypeKey, .defaultValue = 0.64f},
    {.id = "Scale", .type = &kvTypeScale, .defaultValue = 0.08f},
    {.id = "TimeHumanize", .name = "Timing Humanize", .type = &kvTypePercent, .defaultValue = 0.4f},
    {.id = "TuneHumanize", .name = "Tuning Humanize", .type = &kvTypePercent, .defaultValue = 0.2f},
    {.id = "Smooth", .type = &kSmoothType, .defaultValue = 0.5f},
    {.id = "Reference", .type = &kvTypeReference, .defaultValue = 0.5f},
    {.id = "Sync", .name = "Delay Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "RootOctSplit", .name = "Root Mode Split", .type = &kvTypeKey, .defaultValue = 0.64f},
    {.id = "LeadVol", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "HarmVol", .type = &kvTypeLevel, .defaultValue = 0.7f},
    {.id = "On1", .name = "On 1", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "On2", .name = "On 2", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "On3", .name = "On 3", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "On4", .name = "On 4", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "Mode1", .name = "Mode 1", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Mode2", .name = "Mode 2", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Mode3", .name = "Mode 3", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Mode4", .name = "Mode 4", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Note1", .name = "Note 1", .type = &kScaleNoteType, .defaultValue = 0.36f, .dynamicType = true},
    {.id = "Note2", .name = "Note 2", .type = &kScaleNoteType, .defaultValue = 0.36f, .dynamicType = true},
    {.id = "Note3", .name = "Note 3", .type = &kScaleNoteType, .defaultValue = 0.72f, .dynamicType = true},
    {.id = "Note4", .name = "Note 4", .type = &kScaleNoteType, .defaultValue = 0.72f, .dynamicType = true},
    {.id = "Vol1", .name = "Vol 1", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "Vol2", .name = "Vol 2", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "Vol3", .name = "Vol 3", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "Vol4", .name = "Vol 4", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "Pan1", .name = "Pan 1", .type = &kvTypePan, .defaultValue = 0.0f},
    {.id = "Pan2", .name = "Pan 2", .type = &kvTypePan, .defaultValue = 1.0f},
    {.id = "Pan3", .name = "Pan 3", .type = &kvTypePan, .defaultValue = 0.0f},
    {.id = "Pan4", .name = "Pan 4", .type = &kvTypePan, .defaultValue = 1.0f},
    {.id = "Formant1", .name = "Formant 1", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "Formant2", .name = "Formant 2", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "Formant3", .name = "Formant 3", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "Formant4", .name = "Formant 4", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "Delay1", .name = "Delay 1", .type = &kSyncedDelayType, .defaultValue = 0.0f, .dynamicType = true},
    {.id = "Delay2", .name = "Delay 2", .type = &kSyncedDelayType, .defaultValue = 0.0f, .dynamicType = true},
    {.id = "Delay3", .name = "Delay 3", .type = &kSyncedDelayType, .defaultValue = 0.0f, .dynamicType = true},
    {.id = "Delay4", .name = "Delay 4", .type = &kSyncedDelayType, .defaultValue = 0.0f, .dynamicType = true},
    {.id = "EQOn", .name = "EQ On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "EQHigh", .name = "EQ High", .type = &kEqGainType, .defaultValue = 0.5f},
    {.id = "EQHighF", .name = "EQ High F", .type = &kEqHighType, .defaultValue = 0.5f},
    {.id = "EQMid", .name = "EQ Mid", .type = &kEqGainType, .defaultValue = 0.5f},
    {.id = "EQMidF", .name = "EQ Mid Freq", .type = &kEqMidType, .defaultValue = 0.5f},
    {.id = "EQLow", .name = "EQ Low", .type = &kEqGainType, .defaultValue = 0.5f},
    {.id = "EQLowF", .name = "EQ Low Freq", .type = &kEqLowType, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == VocalHarmonizer::kParameterCount);

constexpr double kHistorySeconds = 0.4;
constexpr double kLongestDelaySeconds = 3.0;
constexpr float kDelayFadeSeconds = 0.02f;
/// The periods in which the voices wander in time and in pitch.
constexpr float kHumanizeSeconds[VocalHarmonizer::kVoices] = {2.0f, 3.0f, 4.0f, 1.5f};
constexpr double kEqIntervalSeconds = 0.001;
constexpr float kEqGlide = 0.2f;
constexpr float kEqQ = 0.8f;
/// The tuning meter reads full scale at half a semitone off the voice's interval, and holds there beyond.
constexpr float kTuningMeterPerSemitone = 2.0f;

/// Answers whether the value has changed. A step that rounding would swallow ends the glide.
bool glideEqValue(RampedValue& value) {
    const float before = value.current;
    if (value.beginBlock(kEqGlide) && value.next() == before)
        value.snap();
    // Compared after the snap, so the last jump onto the target also counts as a change and the
    // filter is designed for the exact final value.
    return value.current != before;
}

} // namespace

// Needs `requestedFrames` to be up to date for the new sample rate, because both ends of the
// crossfade start there and no old delay is faded out.
void VocalHarmonizer::VoiceDelay::reset(float sampleRate) {
    // `updateDelay` rounds the longest delay up to a whole frame, which the two extra frames allow
    // for: at 44100 Hz the line gets 132302 frames for a delay of 132300.
    line.resize(static_cast<int>(sampleRate * kLongestDelaySeconds) + 2);
    previousFrames = currentFrames = requestedFrames;
    fade = 0.0f;
    fadeStep = 1.0f / (sampleRate * kDelayFadeSeconds);
}

// The crossfade runs all the time, also between two equal delays, where it changes nothing. A new
// request waits until the fade comes round, at most about 20 ms, and then takes another 20 ms to
// blend in. At that moment the old `currentFrames` becomes `previousFrames` and the fade restarts
// at 0, so the output goes on from the delay that was just heard, without a jump.
inline float VocalHarmonizer::VoiceDelay::process(float input) {
    fade += fadeStep;
    if (fade > 1.0f) {
        previousFrames = currentFrames;
        currentFrames = requestedFrames;
        fade = 0.0f;
    }
    line.push(input);
    return weighedBlend(line[previousFrames], line[currentFrames], fade);
}

// The square root halves the gain in decibels: a boost of 12 dB is a level of about 3.98 and is
// handed over as about 2.0.
void VocalHarmonizer::EqBand::design(float sampleRate, bool loadNow) {
    filter.setPeak(frequencyHz.current, std::sqrt(gain.current), kEqQ, 1.0f, sampleRate, loadNow);
}

VocalHarmonizer::VocalHarmonizer(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
    for (int index = 0; index < kVoices; ++index) {
        AutoTuneVoice& singer = voices[index].singer;
        // The index comes back as `voiceIndex` in `correctPitch`, which finds the singer's glide
        // and interval by it. All four singers share one history, so the line is stored once.
        singer.attach(index, *this, history);
        singer.setFormantMode(true);
        singer.setRefine(false);
        singer.setDetection(0);
    }
}

void VocalHarmonizer::prepare() {
    history.reset(sampleRate, kHistorySeconds);
    tailLength = history.full.length();
    for (int index = 0; index < kVoices; ++index)
        voices[index].singer.init(sampleRate, kHumanizeSeconds[index]);
    // Comes before the resets below, which read its results: the delays their requested frames,
    // the glides their intervals and the filters their targets.
    reapplyParameters();

    for (Voice& voice : voices) {
        voice.delay.reset(sampleRate);
        // The glide starts at the plain interval, so a voice does not slide up from the sung note
        // when processing begins.
        voice.glide.semitones = static_cast<float>(voice.interval);
        voice.glide.voicedMs = 0.0f;
    }
    for (EqBand& band : eqBands) {
        snapRamps(band.gain, band.frequencyHz);
        band.design(sampleRate, true);
    }
    // At least 1, because `processBlock` counts down before it compares with 0 and would step past
    // a countdown that starts at 0. The countdown of 1 makes the first frame update the filters.
    eqInterval = std::max(static_cast<int>(sampleRate * kEqIntervalSeconds), 1);
    eqCountdown = 1;
    shownCorrection = 0.0f;
    snapRamps(leadGain, harmonyGain, eqMix);
}

// The EQ rows are split off first, since they too lie above `kOn`. The rest comes in groups of
// four: Note 3 has index 21, so its voice is (21 - 11) % 4 = 2 and its row is 21 - 2 = 19, which
// is `kNote`.
void VocalHarmonizer::applyParameter(int index, float value) {
    if (index >= kEqOn)
        return applyEqParameter(index, value);
    if (index >= kOn) {
        const int voiceIndex = (index - kOn) % kVoices;
        return applyVoiceParameter(index - voiceIndex, voiceIndex, value);
    }

    switch (index) {
    case kRange:
        for (Voice& voice : voices)
            voice.singer.setRange(voiceRangeAt(value).lowestHz, voiceRangeAt(value).highestHz);
        break;
    case kKey:
        tonality.key = kvTypeKey.toStep(value);
        break;
    case kScale:
        tonality.scale = kvTypeScale.toStep(value);
        break;
    case kTimeHumanize:
        for (Voice& voice : voices)
            voice.singer.setDelayModulation(value);
        break;
    case kTuneHumanize:
        for (Voice& voice : voices)
            voice.singer.setPitchModulation(value);
        break;
    case kSmooth:
        for (Voice& voice : voices)
            voice.glide.setTime(kSmoothType.toPlain(value));
        break;
    case kReference:
        tonality.referenceHz = kvTypeReference.toPlain(value);
        break;
    case kSync:
        // Set before the delays are reapplied, because `updateDelay` reads it to decide whether
        // the same stored value means beats or milliseconds.
        delaySync = value > 0.5f;
        for (int row = kDelay; row < kDelay + kVoices; ++row) {
            reapplyParameter(row);
            setParameterType(row, typeForSync(delaySync, kSyncedDelayType, kFreeDelayType));
        }
        break;
    case kLeadVolume:
        // Squared for a finer hold on low levels: 0.5 gives a gain of 0.25, and 0.7 gives 0.49.
        leadGain.target = value * value;
        break;
    case kHarmonyVolume:
        harmonyGain.target = value * value;
        break;
    }
}

const kvParameterType& VocalHarmonizer::noteTypeFor(Mode mode) {
    return mode == Mode::scale ? kScaleNoteType : mode == Mode::chroma ? kChromaNoteType : kFixedNoteType;
}

void VocalHarmonizer::applyVoiceParameter(int row, int voiceIndex, float value) {
    Voice& voice = voices[voiceIndex];
    switch (row) {
    case kOn:
    case kVolume:
    case kPan:
        updateGains(voiceIndex);
        break;
    case kMode:
        voice.mode = static_cast<Mode>(kModeType.toStep(value));
        // The stored note value means another interval in each mode, so it is read again once the
        // new mode is in place. Mode and note can therefore be applied in either order with the
        // same result.
        reapplyParameter(kNote + voiceIndex);
        setParameterType(kNote + voiceIndex, noteTypeFor(voice.mode));
        break;
    case kNote: {
        const int choice = noteTypeFor(voice.mode).toStep(value);
        if (voice.mode == Mode::scale)
            voice.interval = clampedEntry(kScaleIntervals, choice);
        else
            voice.interval = (voice.mode == Mode::chroma ? kHighestChromaInterval : kHighestFixedInterval) - choice;
        break;
    }
    case kFormant:
        voice.singer.setFormant(ratioOf(kFormantType.toPlain(value)));
        break;
    case kDelay:
        updateDelay(voiceIndex);
        break;
    }
}

void VocalHarmonizer::applyEqParameter(int index, float value) {
    if (index == kEqOn) {
        eqMix.target = value > 0.5f ? 1.0f : 0.0f;
        return;
    }
    const float plain = kParameters[index].type->toPlain(value);
    EqBand& band = eqBands[(index - kEqHigh) / 2];
    if ((index - kEqHigh) % 2 == 0)
        band.gain.target = decibelsOverTwentyToLevel(plain);
    else
        band.frequencyHz.target = plain;
}

// An off voice counts as volume 0. The pan only lowers the far side and leaves the centre at full
// level on both: 0.5 gives 1 and 1, 0.75 gives 0.5 left and 1 right, and 0 gives 1 and 0, each
// times the squared volume.
void VocalHarmonizer::updateGains(int voiceIndex) {
    const float volume = getParameter(kOn + voiceIndex) > 0.5f ? getParameter(kVolume + voiceIndex) : 0.0f;
    const float pan = getParameter(kPan + voiceIndex);
    voices[voiceIndex].leftGain = volume * volume * std::min(2.0f * (1.0f - pan), 1.0f);
    voices[voiceIndex].rightGain = volume * volume * std::min(2.0f * pan, 1.0f);
}

void VocalHarmonizer::updateDelay(int voiceIndex) {
    const float value = getParameter(kDelay + voiceIndex);
    // A free delay is counted in single precision, from its milliseconds times the rate times a thousandth.
    const double frames = delaySync ? kSyncedDelayType.beats(value) * samplesPerBeat()
                                    : kFreeDelayType.toPlain(value) * sampleRate * 0.001f;
    // A delay that is too long is halved rather than cut, which keeps it in step with the beat:
    // four beats at 30 BPM last 8 s and become 4 s, then 2 s.
    const auto fitted = static_cast<float>(halveUntilFits(frames, kLongestDelaySeconds * sampleRate));
    // Single precision comes before the rounding up, so that a tiny surplus from the double
    // product does not cost a frame: 7350.0000000001 becomes 7350, not 7351.
    voices[voiceIndex].delay.requestedFrames = static_cast<int>(std::ceil(fitted));
}

// Only the tempo matters here, as it sets the length of a synced delay. A free delay comes out the
// same as before.
void VocalHarmonizer::hostChanged(int flags, double /*value*/) {
    if ((flags & kvHostTempoChanged) == 0)
        return;
    for (int index = 0; index < kVoices; ++index)
        updateDelay(index);
}

bool VocalHarmonizer::handleMidiMessage(const std::uint8_t* bytes) {
    const NoteMessage message(bytes);
    switch (message.kind) {
    case NoteMessage::Kind::noteOn:
        triad.noteOn(message.note);
        break;
    case NoteMessage::Kind::noteOff:
        triad.noteOff(message.note);
        break;
    case NoteMessage::Kind::allNotesOff:
        triad.allNotesOff();
        break;
    case NoteMessage::Kind::other:
        return T7Effect::handleMidiMessage(bytes);
    }
    triad.chordName(&chordText);
    // A note-on ends here and is reported as handled. A note-off and all-notes-off have updated
    // the chord too, but still go on to the base class, whose answer counts.
    return message.kind == NoteMessage::Kind::noteOn || T7Effect::handleMidiMessage(bytes);
}

kvData VocalHarmonizer::getData(int code) {
    switch (code) {
    case kChordNameQuery:
        return kvData::of(chordText);
    case kTuningQuery:
        return answer(hardClip(kTuningMeterPerSemitone * shownCorrection));
    default:
        return {};
    }
}

// The shift in semitones that a voice should have, for a positive frequency. In the fixed mode it
// cancels the singer's movement: interval 36 at a reference of 440 Hz is 55 * 8 = 440 Hz, so a
// sung 220 Hz needs +12. The other modes return whole semitones, so the voice keeps the singer's
// own deviation from the note.
float VocalHarmonizer::shiftFor(const Voice& voice, float frequencyHz) const {
    if (voice.mode == Mode::fixed) {
        const float fixedHz = tonality.referenceHz * kA1ShareOfReference * ratioOf(static_cast<float>(voice.interval));
        return semitonesOf(fixedHz / frequencyHz);
    }
    // In C major, "3rd+" on a sung C tries 3 semitones, finds D# outside the scale and takes 4, an
    // E; on a D it keeps 3, an F. Downward intervals also move up by one: -9 from C becomes -8.
    const float sungNote = tonality.noteAt(frequencyHz, kNoteOffset);
    const bool leavesScale =
        voice.mode == Mode::scale && tonality.stepToScale(Tonality::nearestNote(sungNote) + voice.interval) != 0;
    return static_cast<float>(voice.interval + (leavesScale ? 1 : 0));
}

// Answers the frequency that the voice should sound. Without a pitch the frequency passes
// unchanged and the voiced time restarts, so the next sung note is again corrected at the faster
// starting speed. The shift reached so far is kept, and the next glide sets out from it.
float VocalHarmonizer::correctPitch(int voiceIndex, bool voiced, float frequencyHz, float elapsedMs) {
    Voice& voice = voices[voiceIndex];
    if (!voiced) {
        voice.glide.voicedMs = 0.0f;
        return frequencyHz;
    }
    voice.glide.advance(shiftFor(voice, frequencyHz), elapsedMs);
    // One value serves all four voices, so the meter shows whichever was corrected last.
    shownCorrection = voice.glide.semitones - static_cast<float>(voice.interval);
    return ratioOf(voice.glide.semitones) * frequencyHz;
}

void VocalHarmonizer::glideEq() {
    eqCountdown = eqInterval;
    for (EqBand& band : eqBands) {
        // Kept in its own variable so that both values take their step in each round; joined
        // directly by `||`, a moving frequency would skip the gain's step.
        const bool gainMoved = glideEqValue(band.gain);
        if (glideEqValue(band.frequencyHz) || gainMoved)
            band.design(sampleRate, false);
    }
}

void VocalHarmonizer::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return snapRamps(leadGain, harmonyGain, eqMix);

    beginRamps(leadGain, harmonyGain, eqMix);
    for (int frame = 0; frame < block.frames; ++frame) {
        advanceRamps(leadGain, harmonyGain, eqMix);
        if (--eqCountdown == 0)
            glideEq();
        const float inLeft = block.inLeft[frame];
        const float inRight = block.inRight[frame];
        // Pushed before the voices run, so that they can already draw on this frame.
        history.push(inLeft, inRight);

        float left = 0.0f;
        float right = 0.0f;
        for (Voice& voice : voices) {
            const float sample = voice.delay.process(voice.singer.processSample());
            left += sample * voice.leftGain;
            right += sample * voice.rightGain;
        }
        float eqLeft = left;
        float eqRight = right;
        // The bands run in series, and also while the EQ is off. Their states thus follow the
        // signal, and `eqMix` can fade between the plain and the filtered sum at any time.
        for (EqBand& band : eqBands)
            band.filter.processStereo(eqLeft, eqRight, eqLeft, eqRight);

        block.outLeft[frame] =
            weighedBlend(left, eqLeft, eqMix.current) * harmonyGain.current + inLeft * leadGain.current;
        block.outRight[frame] =
            weighedBlend(right, eqRight, eqMix.current) * harmonyGain.current + inRight * leadGain.current;
    }
}

} // namespace Nimb::T7M
