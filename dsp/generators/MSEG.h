// An envelope of curved segments, the last of which is the release. It counts in steps: its owner decides how long one
// of them is.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>

namespace Fendrel::Dsp {

/// `Shape` bends a progress from 0 to 1 by a stage's curve amount.
template <int NumStages, std::floating_point Value, Value (*Shape)(Value progress, Value amount)>
class MSEG {
public:
    static constexpr int kReleaseStage = NumStages - 1;
    static constexpr int kNoStage = -1;

    /// A running stage ends that much sooner or later, and bends anew from where it is.
    void setTime(int index, int steps) {
        if (started && index == stage)
            startProgress(fraction, std::max(remaining - stages[index].steps + steps, kLeastStepsAfterChange));
        stages[index].steps = steps;
    }

    /// The level at the end of a stage.
    void setLevel(int index, Value level) {
        stages[index].level = level;
        if (index != stage)
            return;
        delta = level - (index > 0 ? stages[index - 1].level : Value{0});
        // A running segment stands where its new level puts it, so a release before the next step starts there. A
        // held sustain shows its new level only from the next step on.
        if (started && !finished && !(gate && stage == sustainStage))
            value = start + fraction * delta;
    }

    /// Counts from the next time that the stage begins.
    void setCurve(int index, Value amount) { stages[index].curve = amount; }
    /// The stage that holds its level until the release, or `kNoStage`.
    void setSustainStage(int index) { sustainStage = index; }
    /// Whether the last stage leads back to the first until the release.
    void setLooped(bool shouldLoop) { looped = shouldLoop; }

    /// Between `trigger` and `release`.
    bool isGated() const { return gate; }
    bool isFinished() const { return finished; }
    int getStage() const { return stage; }

    /// Where the envelope stands at a trigger: the stages of no length at its beginning are over at once.
    Value getLeadingLevel() const {
        Value level = 0;
        for (int index = 0; index < NumStages && stages[index].steps == 0; ++index)
            level = stages[index].level;
        return level;
    }

    void trigger() {
        const auto first = std::ranges::find_if(stages, [](const Stage& each) { return each.steps || each.level; });
        started = true;
        finished = first == stages.end();
        if (finished)
            return;
        gate = true;
        value = getLeadingLevel();
        startSegment(static_cast<int>(first - stages.begin()), 0);
    }

    void release() {
        gate = false;
        startSegment(kReleaseStage, value);
    }

    /// Takes one step. Before the first trigger, and once the envelope has finished, it answers 0.
    Value process() { return value = started && !finished ? step() : Value{0}; }

private:
    /// Shortening a running stage must not make it click.
    static constexpr int kLeastStepsAfterChange = 16;

    struct Stage {
        int steps = 0;
        Value level = 0;
        Value curve = 0;
    };

    Value step() {
        if (stage == sustainStage && gate)
            return stages[stage].level;

        if (remaining > 0) {
            --remaining;
            const Value progress = 1 - static_cast<Value>(remaining) * inverseLength;
            fraction = Shape(progress, curve) * (1 - startFraction) + startFraction;
        }
        return remaining > 0 ? start + fraction * delta : leaveStage();
    }

    /// Moves on to the next stage that takes time, and answers the level from which that one starts.
    Value leaveStage() {
        while (stage != kReleaseStage) {
            startSegment(stage + 1, stages[stage].level);
            if (remaining != 0 || stage == sustainStage)
                return start;
        }
        finished = !(gate && looped);
        if (finished)
            return 0;
        startSegment(0, stages[kReleaseStage].level);
        return start;
    }

    void startSegment(int index, Value from) {
        stage = index;
        start = from;
        delta = stages[index].level - from;
        curve = stages[index].curve;
        startProgress(0, stages[index].steps);
    }

    void startProgress(Value from, int steps) {
        fraction = startFraction = from;
        remaining = steps;
        inverseLength = 1 / static_cast<Value>(std::max(steps, 1));
    }

    std::array<Stage, NumStages> stages{};
    int sustainStage = kNoStage;
    bool looped = false;

    bool started = false;
    bool gate = false;
    bool finished = false;
    int stage = 0;
    /// What the last step gave.
    Value value = 0;

    // The running segment gives `start + fraction * delta`, while `fraction` runs from `startFraction` to 1.
    Value start = 0;
    Value delta = 0;
    Value curve = 0;
    Value fraction = 0;
    Value startFraction = 0;
    Value inverseLength = 0;
    int remaining = 0;
};

} // namespace Fendrel::Dsp
