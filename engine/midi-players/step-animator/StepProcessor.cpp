/*
 * Works out, when a step starts, what the whole step will do. start first fills the members with
 * the step's length, gate, velocity and chord mode, then sets the qmod outputs, and last puts the
 * notes into the schedule with delays in ticks. The shaping is read only during that call, so a
 * change to it is heard from the next step on. The caller has to run its clock for as many ticks
 * as start answers.
 */
#include "engine/midi-players/step-animator/StepProcessor.h"

#include "dsp/maths/Random.h"
#include "engine/midi-players/NoteParameters.h"
#include "engine/modules/core/MvnQmodSource.h"

namespace Mvn::StepAnimator {
namespace {

using namespace Fendrel::Dsp;

constexpr float kLongestGate = 2.0f;
constexpr float kGlideGate = 0.99f;

// At least 1, because MIDI takes a note-on with velocity 0 for a note-off.
int toMidiVelocity(float value) {
    return truncateTo(value * kHighestMidiByte, 1, kHighestMidiByte);
}

} // namespace

int StepProcessor::start(const StepEntry& step, int position) {
    // Notes that were released since the last step still count, so that the arpeggiator learns that it is empty.
    const bool hadNotes = !arpeggiator.getNotes().empty();
    // Needed for a None step too, since that still lasts its ticks.
    prepare(step, position);

    // The stutter switch makes even a None step sound.
    const NoteType type = shaping.stutter ? NoteType::Stutter : step.getNoteType();
    if (type != NoteType::None) {
        arpeggiator.freeplay = type == NoteType::Freeplay;
        applyQmods(step);
        if (hadNotes)
            playNotes(type);
    }
    return ticks;
}

void StepProcessor::prepare(const StepEntry& step, int position) {
    velocity = shaping.velocity.on ? toMidiVelocity(shaping.velocity.target)
                                   : shapedVelocity(clampUnit(step.getValue(StepEntry::kVelocity)));

    const int straightTicks = choiceEntry(kLengths, shaping.length.over(step.getValue(StepEntry::kLength))).ticks;
    // 24 ticks at a swing of 0.5 become 30 at an even position and 18 at an odd one, so a pair of
    // equal steps still takes 48.
    const int swingTicks = static_cast<int>(static_cast<float>(straightTicks) * shaping.swing * 0.5f);
    ticks = straightTicks + (position % 2 == 0 ? swingTicks : -swingTicks);

    gate = clampUnit(shaping.duration.over(step.getValue(StepEntry::kDuration))) * kLongestGate;
    stutterTicks = choiceEntry(kStutterRates, shaping.stutterRate.over(step.getValue(StepEntry::kStutterRate))).ticks;
    transpose = shaping.useTranspose ? step.getTransposeSemitones() : 0;

    const ArpType& arpType = choiceEntry(kArpTypes, step.getValue(StepEntry::kArpType));
    chord = arpType.chord;
    arpeggiator.applyPendingLatch();
    arpeggiator.compact();
    arpeggiator.playOrder = arpType.order;
}

void StepProcessor::applyQmods(const StepEntry& step) {
    for (int output = 0; const StepperQmodEntry* entry = qmods.find(output); ++output) {
        // A step with fewer qmods than the table gives 0 here.
        const float stepValue = step.getValue(StepEntry::kFirstQmod + output);
        const float value = output == 0 ? shaping.firstQmod.over(stepValue) : stepValue;
        outputs.setQmodValue(output, value);
        if (entry->ccEnabled)
            schedule.scheduleController(entry->ccNumber, truncateTo(value * kHighestMidiByte, 0, kHighestMidiByte));
    }
}

void StepProcessor::playNotes(NoteType type) {
    // Only whole intervals count: 30 ticks at a rate of 12 give two hits, and a step shorter than
    // the interval gives none.
    const Hits stutter{.gateTicks = gated(stutterTicks), .count = ticks / stutterTicks, .interval = stutterTicks};
    switch (type) {
    case NoteType::Note:
        return playChordOrNextNote({.gateTicks = gated(ticks)});
    case NoteType::Stutter:
        return playChordOrNextNote(stutter);
    case NoteType::StutterAlternating:
        return playAlternating(stutter);
    case NoteType::Glide:
        return playGlide();
    default:
        return;
    }
}

void StepProcessor::playAlternating(const Hits& hits) {
    if (chord == Chord::Shifting)
        arpeggiator.applyShift();
    for (int hit = 0; hit < hits.count; ++hit) {
        // Asks the arpeggiator anew for each hit, where a plain stutter repeats one note.
        playChordOrNextNote({.firstDelay = hit * hits.interval, .gateTicks = hits.gateTicks});
        if (chord == Chord::Shifting) {
            arpeggiator.advanceShift();
            arpeggiator.applyShift();
        }
    }
}

/// The second note begins a tick into the first, so that a legato layer slides to it. Both end together.
void StepProcessor::playGlide() {
    // 24 ticks give 23, so the notes sound from 0 to 23 and from 1 to 23, whatever the gate is.
    const int endTick = static_cast<int>(static_cast<float>(ticks) * kGlideGate);
    playNextNote({.gateTicks = endTick});
    playNextNote({.firstDelay = 1, .gateTicks = endTick - 1});
    arpeggiator.holdNote();
}

void StepProcessor::playChordOrNextNote(const Hits& hits) {
    if (chord == Chord::No)
        return playNextNote(hits);
    for (const ArpNote& note : arpeggiator.getNotes())
        play(note, hits);
}

void StepProcessor::playNextNote(const Hits& hits) {
    if (const std::optional<ArpNote> note = arpeggiator.nextNote())
        play(*note, hits);
}

void StepProcessor::play(const ArpNote& note, const Hits& hits) {
    const int pitch = note.pitch + transpose;
    // A note that is transposed out of the MIDI range is left out, not moved to the nearest pitch.
    if (pitch < 0 || pitch > kHighestMidiByte)
        return;
    // Key velocities draw a random offset for each note. The step's velocity was settled once in
    // prepare, so the notes of a chord share it.
    const int noteVelocity = shaping.userVelocity ? shapedVelocity(fromMidiByte(note.velocity)) : velocity;
    for (int hit = 0; hit < hits.count; ++hit) {
        const int delay = hits.firstDelay + hit * hits.interval;
        schedule.scheduleNote(pitch, noteVelocity, delay, delay + hits.gateTicks);
    }
}

int StepProcessor::shapedVelocity(float value) const {
    const float varied = value + SharedRandom::bipolar() * shaping.randomVelocityRange;
    // With velocityToVolume at 0.5, a value of 0.4 without a random offset gives 0.2 + 0.5 = 0.7.
    return toMidiVelocity(shaping.velocityToVolume * varied + (1.0f - shaping.velocityToVolume));
}

} // namespace Mvn::StepAnimator
