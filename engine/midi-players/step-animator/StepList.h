#pragma once

// The steps of a sequence. Any thread may read and write a step's values; the list and the number of values change
// under the edit lock.

#include "engine/base/json/Value.h"
#include "engine/base/threads/Relaxed.h"
#include "engine/midi-players/step-animator/StepTables.h"

namespace Mvn::StepAnimator {

/// Normalised values, which are kept as they were given and limited where they are used.
class StepEntry {
public:
    enum Value : int { kArpType, kDuration, kLength, kNoteType, kStutterRate, kTranspose, kVelocity, kFirstQmod };

    /// A sixteenth note.
    StepEntry();
    explicit StepEntry(const mvnjson::value& state);
    mvnjson::value getState() const;

    /// The value that states and scripts know by that name.
    static std::optional<Value> findValue(std::string_view key);
    /// For the values before the qmods.
    static std::string getValueText(Value index, float value);

    int getNumValues() const { return static_cast<int>(values.size()); }
    /// 0 for a value that the step does not have.
    float getValue(int index) const { return hasValue(index) ? values[index].get() : 0.0f; }
    void setValue(int index, float value);

    NoteType getNoteType() const;
    int getTransposeSemitones() const;

private:
    bool hasValue(int index) const { return index >= 0 && index < getNumValues(); }

    std::vector<Fendrel::Relaxed<float>> values;
};

class StepList {
public:
    static constexpr int kDefaultSize = 128;

    int size() const { return static_cast<int>(steps.size()); }
    /// Null outside the list.
    StepEntry* find(int index) { return index >= 0 && index < size() ? &steps[index] : nullptr; }
    /// The step that is played at a position. A variation swaps each pair of neighbours.
    const StepEntry* getStep(int position, bool variation) const;

    /// Leaves the list empty when the state has no steps.
    void setState(const mvnjson::value& state);

private:
    std::vector<StepEntry> steps = std::vector<StepEntry>(kDefaultSize);
};

} // namespace Mvn::StepAnimator
