#pragma once

// The instrument's pitch bend and tuning as the user sets them. They outlive the session in the plug-in's
// configuration, and a loaded state replaces those that are not locked. GUI thread.

#include <string>

namespace mvnjson {
class value;
}

namespace Mvn {

class InstrumentBase;

/// Each setter also writes the configuration, where there is one. The values themselves are the instrument's
/// `performance` and tuning.
class UserSettings {
public:
    explicit UserSettings(InstrumentBase& owner) : instrument(owner) {}

    /// Without a configuration, everything takes its default.
    void loadConfiguration();

    void setBendUp(int semitones);
    void setBendDown(int semitones);
    void setBendSteps(int ticks);
    bool isBendLocked() const { return bendLocked; }
    void setBendLocked(bool locked);

    void setMasterFineTune(float semitones);
    /// The path of a scale file, or nothing for equal temperament. A file that cannot be read changes nothing.
    void setTuningScale(const std::string& path);
    void setTuningBaseNote(int note);
    void setTuningBaseFrequency(float hz);
    bool isTuningLocked() const { return tuningLocked; }
    void setTuningLocked(bool locked);

    /// These members of an instrument state.
    void writeState(mvnjson::value& state) const;
    void readState(const mvnjson::value& state);
    /// Fires the hub's `tuningChanged`.
    void announceTuning();

private:
    void readBend(const mvnjson::value& state);

    InstrumentBase& instrument;
    bool bendLocked = false;
    bool tuningLocked = false;
};

} // namespace Mvn
