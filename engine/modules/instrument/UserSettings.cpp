/*
 * Applies each pitch bend or tuning change to the live instrument and then writes it to the
 * plug-in's configuration, under a key that `loadConfiguration` reads back. `loadConfiguration`
 * itself writes into the instrument directly, without going through the setters. `readState` does
 * use the bend setters, so the bend of a loaded state also becomes the stored one, whereas its
 * tuning is applied without being stored here.
 */
#include "engine/modules/instrument/UserSettings.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/shell/Configuration.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/project/MvnProject.h"

namespace Mvn {
namespace {

using Fendrel::Configuration;

// `set` is a pointer to a member function of `Configuration`, so one helper serves its int, float,
// bool and string setters. Without a configuration the change lives on only in the instrument.
template <typename Setter, typename T>
void remember(const InstrumentBase& instrument, Setter set, std::string_view key, const T& value) {
    if (Configuration* configuration = instrument.getProject().getConfiguration())
        (configuration->*set)(key, value);
}

/// A number with a decimal point counts as absent.
int integerOr(const mvnjson::value& stored, int fallback) {
    return stored.isInteger() ? stored.asInt() : fallback;
}

} // namespace

void UserSettings::loadConfiguration() {
    mvnjson::value stored;
    if (Configuration* configuration = instrument.getProject().getConfiguration())
        configuration->getState(stored);

    Performance& performance = instrument.performance;
    performance.masterFineTune = stored.getFloat("masterFineTune");
    performance.bendUp = stored.getInt("bendUp", Performance::kDefaultBendRange);
    performance.bendDown = stored.getInt("bendDown", Performance::kDefaultBendRange);
    performance.bendSteps = stored.getInt("bendSteps", Performance::kDefaultBendSteps);
    bendLocked = stored.getBool("bendLocked");
    tuningLocked = stored.getBool("tuningLocked");

    Fendrel::TuningScale& tuning = instrument.getTuning();
    // An empty path is what `setTuningScale` stores for equal temperament, so that choice and a
    // missing entry end in the same place.
    if (const std::string path = stored.getString("tuningScale"); path.empty())
        tuning.setDefault();
    else
        tuning.loadScaleFile(path);
    // These follow the scale, so the stored note and frequency have the last word over whatever
    // setting the scale did to them.
    tuning.setBaseNote(stored.getInt("tuningBaseNote", Fendrel::defaultTuningScale().getBaseNote()));
    tuning.setBaseFrequency(stored.getFloat("tuningBaseFrequency", Fendrel::defaultTuningScale().getBaseFrequency()));
}

void UserSettings::setBendUp(int semitones) {
    instrument.performance.bendUp = semitones;
    remember(instrument, &Configuration::setInt, "bendUp", semitones);
}

void UserSettings::setBendDown(int semitones) {
    instrument.performance.bendDown = semitones;
    remember(instrument, &Configuration::setInt, "bendDown", semitones);
}

void UserSettings::setBendSteps(int ticks) {
    instrument.performance.bendSteps = ticks;
    remember(instrument, &Configuration::setInt, "bendSteps", ticks);
}

// The lock only holds off `readState`; the setters above still change a locked bend.
void UserSettings::setBendLocked(bool locked) {
    bendLocked = locked;
    remember(instrument, &Configuration::setBool, "bendLocked", locked);
}

void UserSettings::setMasterFineTune(float semitones) {
    instrument.performance.masterFineTune = semitones;
    remember(instrument, &Configuration::setFloat, "masterFineTune", semitones);
}

void UserSettings::setTuningScale(const std::string& path) {
    // The default scale goes on to be stored and announced like a file. Only a failed load returns
    // early, which leaves the stored path as it was.
    if (path.empty())
        instrument.getTuning().setDefault();
    else if (!instrument.getTuning().loadScaleFile(path))
        return;
    remember(instrument, &Configuration::setProperty, "tuningScale", path);
    announceTuning();
}

void UserSettings::setTuningBaseNote(int note) {
    // A note that the tuning turns down is neither stored nor announced.
    if (!instrument.getTuning().setBaseNote(note))
        return;
    remember(instrument, &Configuration::setInt, "tuningBaseNote", note);
    announceTuning();
}

void UserSettings::setTuningBaseFrequency(float hz) {
    if (!instrument.getTuning().setBaseFrequency(hz))
        return;
    remember(instrument, &Configuration::setFloat, "tuningBaseFrequency", hz);
    announceTuning();
}

void UserSettings::setTuningLocked(bool locked) {
    tuningLocked = locked;
    remember(instrument, &Configuration::setBool, "tuningLocked", locked);
}

// The keys differ from those of the configuration: `bendUp` there is `pitchBendRangeUp` here. The
// master fine tune and both locks are left out, so they do not travel with a state.
void UserSettings::writeState(mvnjson::value& state) const {
    state["pitchBendRangeUp"] = instrument.performance.bendUp.get();
    state["pitchBendRangeDown"] = instrument.performance.bendDown.get();
    state["pitchBendSmoothSteps"] = instrument.performance.bendSteps.get();
    instrument.getTuning().getState(state["tuningScale"]);
}

void UserSettings::readState(const mvnjson::value& state) {
    if (!bendLocked)
        readBend(state);
    const mvnjson::value& scale = state.get("tuningScale");
    // The lock is tested first, so a locked tuning is not touched at all. Otherwise a state with
    // no scale object, or with one that `setState` rejects, resets to the default instead of
    // keeping the previous tuning.
    if (!tuningLocked && !(scale.isObject() && instrument.getTuning().setState(scale)))
        instrument.getTuning().setDefault();
}

void UserSettings::readBend(const mvnjson::value& state) {
    const Fendrel::PluginDescription& product = instrument.getProject().getDescriptionOrDefaults();
    const mvnjson::value& bothWays = state.get("pitchBendRange");
    // Each direction takes its own key first, then the shared one, then the product's default. A
    // state with `pitchBendRange` 7 and `pitchBendRangeUp` 12 gives 12 up and 7 down.
    setBendUp(integerOr(state.get("pitchBendRangeUp"), integerOr(bothWays, product.getPitchBendRangeUp())));
    setBendDown(integerOr(state.get("pitchBendRangeDown"), integerOr(bothWays, product.getPitchBendRangeDown())));
    setBendSteps(integerOr(state.get("pitchBendSmoothSteps"), Performance::kDefaultBendSteps));
}

// Within this class the setters of scale, base note and base frequency call this;
// `loadConfiguration` and `readState` do not.
void UserSettings::announceTuning() {
    instrument.getPluginEvents().tuningChanged.fire(instrument.asInstrument());
}

} // namespace Mvn
