#pragma once

// Turns a step, at the moment when it starts, into all the events that it will send. Audio thread.

#include "engine/midi-players/step-animator/SAEventSchedule.h"
#include "engine/midi-players/step-animator/StepList.h"
#include "engine/midi-players/step-animator/StepperQmodList.h"

namespace Mvn {
class MvnQmodSource;
}

namespace Mvn::StepAnimator {

/// One value that, while it is on, takes the place of the steps' own.
struct StepOverride {
    bool on = false;
    float target = 0.0f;

    float over(float stepValue) const { return on ? target : stepValue; }
};

/// What shapes every step alike.
struct StepShaping {
    StepOverride velocity;
    StepOverride length;
    StepOverride duration;
    StepOverride stutterRate;
    StepOverride firstQmod;
    /// Makes every step a stutter.
    bool stutter = false;
    /// Notes take the velocity of their key, and not that of the step.
    bool userVelocity = false;
    /// At 0 every note has the full velocity.
    float velocityToVolume = 1.0f;
    float randomVelocityRange = 0.0f;
    float swing = 0.0f;
    bool useTranspose = true;
};

class StepProcessor {
public:
    StepProcessor(ArpNoteListManager& notes, SAEventSchedule& events, const StepperQmodList& qmodTable,
                  MvnQmodSource& qmodOutputs)
        : arpeggiator(notes), schedule(events), qmods(qmodTable), outputs(qmodOutputs) {}

    StepShaping shaping;

    /// Answers the ticks that the step lasts. Swing lengthens the steps at even positions, and shortens the others.
    int start(const StepEntry& step, int position);

private:
    /// `count` notes, each `gateTicks` long, that begin `interval` ticks apart.
    struct Hits {
        int firstDelay = 0;
        int gateTicks = 0;
        int count = 1;
        int interval = 0;
    };

    void prepare(const StepEntry& step, int position);
    void applyQmods(const StepEntry& step);
    void playNotes(NoteType type);
    void playAlternating(const Hits& hits);
    void playGlide();
    void playChordOrNextNote(const Hits& hits);
    void playNextNote(const Hits& hits);
    void play(const ArpNote& note, const Hits& hits);
    int shapedVelocity(float value) const;
    int gated(int span) const { return static_cast<int>(static_cast<float>(span) * gate); }

    ArpNoteListManager& arpeggiator;
    SAEventSchedule& schedule;
    const StepperQmodList& qmods;
    MvnQmodSource& outputs;

    // The step that is being started.
    int ticks = 0;
    int velocity = 0;
    /// The part of its time for which a note sounds, from 0 to 2.
    float gate = 0.0f;
    int stutterTicks = 0;
    int transpose = 0;
    Chord chord = Chord::No;
};

} // namespace Mvn::StepAnimator
