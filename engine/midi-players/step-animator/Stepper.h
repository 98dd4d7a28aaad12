#pragma once

// The step animator's engine: a free-running clock that walks the steps, and the arpeggiator that feeds them. Audio
// thread, except where a member says otherwise.

#include "engine/midi-players/step-animator/StepProcessor.h"

#include <atomic>
#include <functional>

namespace Mvn::StepAnimator {

class Stepper {
public:
    /// What stands for the step while the arpeggiator holds no note.
    static constexpr int kNoStep = -1;

    Stepper(Fendrel::IMidiEventsGenerator& midiOutput, MvnQmodSource& qmodOutputs,
            std::function<void(int step)> onStepStarted);

    /// Switching on restarts the sequence. Switching off lets the running step finish.
    void setOn(bool shouldBeOn);
    void setLatch(bool shouldLatch);
    /// From the next step on. Any thread.
    void restart() { restartPending = true; }
    /// Forgets the keys and the scheduled events, for a player that stops hearing and being heard.
    void interrupt();
    /// Replaces the qmod table and the steps. Under the edit lock.
    void setState(const mvnjson::value& state);

    void advance(int frames, float sampleRate, float bpm);
    /// True when the event passes on.
    bool handleMidiEvent(const VstMidiEvent& event);

    /// Whether the clock has to keep running for something to be heard or ended.
    bool isBusy() const;
    /// Any thread.
    int getShownStep() const { return shownStep; }

    StepList steps;
    StepperQmodList qmodList;
    ArpNoteListManager arpeggiator;

    StepShaping& getShaping() { return processor.shaping; }
    float tempoRatio = 1.0f;
    /// The length of the sequence, as far as the list has steps for it.
    int wantedSteps = StepList::kDefaultSize;
    bool freeze = false;
    bool random = false;
    bool reverse = false;
    bool variation = false;

private:
    int getPlaybackSteps() const { return std::min(wantedSteps, steps.size()); }
    int getLastStep() const { return std::max(getPlaybackSteps() - 1, 0); }
    bool hasNotes() const { return !arpeggiator.getNotes().empty(); }

    void runClock(int frames, float framesPerTick);
    void tick();
    void startStep();
    void chooseNextStep();
    void comeToRest();
    bool pressKey(std::uint8_t key, std::uint8_t velocity);
    void showStep() { shownStep = hasNotes() ? currentStep : kNoStep; }

    MvnQmodSource& outputs;
    SAEventSchedule schedule;
    StepProcessor processor;
    const std::function<void(int step)> stepStarted;

    bool on = false;
    bool latch = false;
    float framesSinceTick = 0.0f;
    int currentStep = 0;
    /// 0 while no step is running.
    int ticksLeft = 0;
    bool startPending = false;
    std::atomic<bool> restartPending{false};
    /// A random sequence plays its first pass in order.
    bool firstPass = true;
    Fendrel::Relaxed<int> shownStep = kNoStep;
};

} // namespace Mvn::StepAnimator
