/*
 * Turns audio frames into ticks and ticks into steps, and feeds incoming keys to the arpeggiator.
 * Starts are asked for through flags, which the next tick takes up. A tick starts the pending
 * step, sends what is due, and at the step's last tick picks the next position, which begins one
 * tick later. Once switched off, the running step plays out and the qmod outputs then go to their
 * rest values.
 */
#include "engine/midi-players/step-animator/Stepper.h"

#include "engine/base/midi/NoteTracking.h"
#include "engine/midi-players/arpeggiator/RandomIndex.h"
#include "engine/modules/core/MvnQmodSource.h"

#include <algorithm>
#include <utility>

namespace Mvn::StepAnimator {
namespace {

namespace Midi = Fendrel::Midi;

constexpr float kSecondsPerMinute = 60.0f;

} // namespace

Stepper::Stepper(Fendrel::IMidiEventsGenerator& midiOutput, MvnQmodSource& qmodOutputs,
                 std::function<void(int step)> onStepStarted)
    : outputs(qmodOutputs), schedule(midiOutput), processor(arpeggiator, schedule, qmodList, qmodOutputs),
      stepStarted(std::move(onStepStarted)) {}

void Stepper::setOn(bool shouldBeOn) {
    on = shouldBeOn;
    if (!on)
        return arpeggiator.releaseHeld();
    startPending = restartPending = true;
    arpeggiator.reset();
    arpeggiator.setLatch(latch);
}

void Stepper::setLatch(bool shouldLatch) {
    latch = shouldLatch;
    arpeggiator.setLatch(latch);
}

void Stepper::interrupt() {
    schedule.clear();
    arpeggiator.liftAllKeys();
}

void Stepper::setState(const mvnjson::value& state) {
    qmodList.setState(state);
    steps.setState(state);
    // Starting with an empty list leaves no ticks and nothing pending, so the clock would stay
    // idle without this.
    if (on && ticksLeft == 0) // It may have run out of steps.
        startPending = true;
}

bool Stepper::isBusy() const {
    const bool isRunning = startPending || ticksLeft > 0;
    // While on, a clock without notes does not count. Once off, the running step must still end,
    // so that the qmods come to rest.
    return !schedule.isEmpty() || (isRunning && (hasNotes() || !on));
}

void Stepper::advance(int frames, float sampleRate, float bpm) {
    if (bpm > 0.0f && tempoRatio > 0.0f) {
        // At 48000 Hz, 120 bpm and a ratio of 1, a tick is 250 frames. The minimum of 1 bounds the
        // ticks that one call can run.
        runClock(frames, std::max(1.0f, sampleRate * kSecondsPerMinute / bpm / tempoRatio / kTicksPerBeat));
    } else if (!on || std::ranges::all_of(arpeggiator.getNotes(), [](auto& note) { return note.velocity == 0; })) {
        // A standing clock holds its note, but not once the player has let go.
        schedule.cancel();
    }
    showStep();
}

// If 900 frames of a 1000-frame tick have passed and a tick becomes 250 frames, they count as 250:
// 64 more frames give one tick and leave 64.
void Stepper::runClock(int frames, float framesPerTick) {
    // The part of a slow tick that has passed must not become a burst of fast ones.
    framesSinceTick = std::min(framesSinceTick, framesPerTick) + static_cast<float>(frames);
    for (; framesSinceTick >= framesPerTick; framesSinceTick -= framesPerTick)
        tick();
}

void Stepper::tick() {
    // Cleared before the step runs, because chooseNextStep may set it again in the same tick.
    const bool stepWasDue = std::exchange(startPending, false);
    if (stepWasDue && on)
        startStep();

    if (ticksLeft > 0) {
        schedule.dispatchDue();
        schedule.advance();
        if (--ticksLeft > 0)
            return;
        if (on)
            chooseNextStep();
        else
            comeToRest();
    } else if (stepWasDue && !on) {
        // Switched off before the pending step began, so no step's end will bring the outputs to
        // rest.
        comeToRest();
    } else {
        schedule.cancel();
    }
}

void Stepper::startStep() {
    // The exchange comes first, so a restart is used up even while frozen.
    if (restartPending.exchange(false) && !freeze) {
        currentStep = reverse ? getLastStep() : 0;
        firstPass = true;
    }
    // The sequence may have become shorter since this position was chosen.
    if (currentStep >= getPlaybackSteps())
        currentStep = 0;

    const StepEntry* const step = steps.getStep(currentStep, variation);
    ticksLeft = step ? processor.start(*step, currentStep) : 0;
    showStep();
    stepStarted(shownStep);
}

void Stepper::chooseNextStep() {
    startPending = true;
    if (freeze)
        return;
    if (random && !firstPass) {
        currentStep = static_cast<int>(shortRandomBelow(static_cast<std::size_t>(getPlaybackSteps())));
    } else if (reverse ? currentStep == 0 : currentStep >= getLastStep()) {
        currentStep = reverse ? getLastStep() : 0;
        firstPass = false;
    } else {
        currentStep += reverse ? -1 : 1;
    }
}

void Stepper::comeToRest() {
    schedule.cancel();
    arpeggiator.compact();
    for (int output = 0; const StepperQmodEntry* entry = qmodList.find(output); ++output)
        outputs.setQmodValue(output, entry->restValue);
}

bool Stepper::handleMidiEvent(const VstMidiEvent& event) {
    const std::uint8_t key = Midi::noteOf(event);
    const bool listens = on && arpeggiator.isInRange(key);
    if (Midi::startsNote(event)) {
        arpeggiator.setKeyVelocity(key, Midi::velocityOf(event));
        // A key that is not listened to, or that finds the arpeggiator full, passes without being
        // pressed.
        return !listens || arpeggiator.isFull() || pressKey(key, Midi::velocityOf(event));
    }
    if (!Midi::endsNote(event))
        return true;
    arpeggiator.setKeyVelocity(key, 0);
    // A key that the arpeggiator still knows is released there even when it is now out of range or
    // the animator is off.
    if (!listens && !arpeggiator.knowsKey(key))
        return true;
    const bool passes = arpeggiator.noteOff(key);
    return passes || !on;
}

bool Stepper::pressKey(std::uint8_t key, std::uint8_t velocity) {
    const ArpNoteListManager::Press press = arpeggiator.noteOn(key, velocity);
    showStep();
    if (!press.isFirstNote)
        return press.passes;

    // The next tick starts over, even in the middle of a step.
    startPending = restartPending = true;
    const StepEntry* const step = steps.getStep(currentStep, variation);
    if (!step || step->getNoteType() != NoteType::Freeplay)
        return press.passes;
    // Set early, since the processor would do it only on the next tick, after this note has been
    // passed on or kept.
    arpeggiator.freeplay = true;
    return arpeggiator.passesFreeplayNote();
}

} // namespace Mvn::StepAnimator
