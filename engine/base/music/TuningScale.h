// Maps notes to frequencies and back, by one period of ratios that repeats over the keyboard. The GUI thread changes a
// scale; the three lookups are safe on any thread, where one that meets a change may mix old and new entries.
#pragma once

#include "engine/base/json/Serializable.h"
#include "engine/base/threads/Relaxed.h"

#include <array>
#include <string>
#include <vector>

namespace Fendrel {

/// A change that answers false leaves the scale as it was. Frequencies and ratios must be finite and at least 1/8, from
/// where a state keeps every number exactly, and the last ratio, which is the period, above 1.
class TuningScale : public Serializable {
public:
    TuningScale() { setDefault(); }

    /// Twelve-tone equal temperament with note 69 at 440 Hz.
    void setDefault();
    bool setBase(int note, float hz);
    bool setBaseNote(int note) { return setBase(note, definition.baseFrequency); }
    bool setBaseFrequency(float hz) { return setBase(definition.baseNote, hz); }
    /// Reads a file in the Scala format. Without `rebuildNow` the lookups follow at the next change or `rebuild`.
    bool loadScaleFile(const std::string& path, bool rebuildNow = true);
    void rebuild();

    const std::string& getName() const { return definition.name; }
    const std::string& getDescription() const { return definition.description; }
    const std::vector<float>& getRatios() const { return definition.ratios; }
    int getBaseNote() const { return definition.baseNote; }
    float getBaseFrequency() const { return definition.baseFrequency; }

    /// Linear in hertz between whole notes. Notes outside 0..127 continue the scale period by period.
    float getFrequency(float note) const;
    /// The inverse; -512 for a frequency below 0.0001 Hz.
    float getNoteForFrequency(float hz) const;
    /// The ratio of the interval that spans so many notes from note 0; its reciprocal for a negative number.
    float getTranspositionRatio(float notes) const;

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

private:
    static constexpr int kLastNote = 127;

    struct Definition {
        bool isValid() const;

        std::string name;
        std::string description;
        /// From the unison to the period.
        std::vector<float> ratios;
        int baseNote = 69;
        float baseFrequency = 440.0f;
    };

    bool adopt(Definition candidate, bool rebuildNow);
    float frequencyInTable(float note) const;
    float noteInTable(float hz) const;

    Definition definition;
    Relaxed<float> periodRatio = 2.0f;
    Relaxed<int> periodNotes = 12;
    std::array<Relaxed<float>, kLastNote + 1> frequencies;
};

/// The default scale, for everything that does not follow an instrument's tuning.
const TuningScale& defaultTuningScale();

} // namespace Fendrel
