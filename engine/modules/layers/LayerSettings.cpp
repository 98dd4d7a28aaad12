/*
 * Ties the options of a layer to the keys under which a settings table knows them. One description
 * serves both reading and writing the state, so describe() must leave an option alone unless the
 * table has changed it. Options that the audio thread may store go through addShared(), the others
 * are handed over directly, and afterRead() then settles the option whose absence from a state has
 * a meaning.
 */
#include "engine/modules/layers/LayerSettings.h"

#include "engine/modules/core/Settings.h"

namespace Mvn {
namespace {

// In semitones, so 100 octaves either way.
constexpr std::int64_t kWidestPitchRange = 1200;

template <typename T>
void addShared(SettingsTable& table, std::string_view key, Fendrel::Relaxed<T>& option) {
    // The table works on a plain copy. If polyphony is 16 here and the audio thread stores 1 while
    // the table writes the state, both copies still hold 16, nothing is stored back, and the 1
    // survives.
    const T before = option;
    T after = before;
    table.add(key, after);
    if (after != before) // Writing the state must not undo what the audio thread has just stored.
        option = after;
}

} // namespace

void LayerSettings::describe(SettingsTable& table) {
    addShared(table, "polyphony", polyphony);
    addShared(table, "polyphonyLinux", polyphonyLinux);
    table.add("monoBehavior", monoBehavior);
    addShared(table, "trueLegato", trueLegato);
    table.add("useParametersForPolyAndTrueLegato", useParametersForPolyAndTrueLegato);
    table.add("portamentoRestoredVoices", portamentoRestoredVoices);
    table.add("portamentoIsLegato", portamentoIsLegato);
    addShared(table, "exclusiveZone", exclusiveZone);
    table.add("useParameterForExclusiveZone", useParameterForExclusiveZone);
    table.add("maxExclusiveZones", maxExclusiveZones);
    table.add("globalPitchShiftRange", globalPitchShiftRange, -kWidestPitchRange, kWidestPitchRange);
    table.add("globalTransposeRange", globalTransposeRange, -kWidestPitchRange, kWidestPitchRange);
    table.add("fineTuneRange50", fineTuneRange50);
    table.add("quantizeGlobalPitch", quantizeGlobalPitch);
    table.add("quantizeGlobalTranspose", quantizeGlobalTranspose);
    table.add("alwaysPlaying", alwaysPlaying);
    table.add("dontMixIntoOutput", dontMixIntoOutput);
    table.add("passMidiToGlobalEffects", passMidiToGlobalEffects);
    table.add("passMidiToGlobalModulators", passMidiToGlobalModulators);
    table.add("levelDezipperTimeMs", levelDezipperTimeMs);
    table.add("noEnvFadeoutTimeMs", noEnvFadeoutTimeMs);
    table.add("restoredVoiceFadeinTimeMs", restoredVoiceFadeinTimeMs);
    table.add("stealVoiceFadeOutTimeMs", stealVoiceFadeOutTimeMs);
    table.add("dbMin", dbMin);
    table.add("dbMax", dbMax);
    table.add("dbMode", dbMode);
    table.add("stealRepeatedVoices", stealRepeatedVoices);
    table.add("fastVoiceStealing", fastVoiceStealing);
    table.add("autoTriggerNoteNum", autoTriggerNoteNum);
    table.add("autoTriggerNoteNumChannel", autoTriggerNoteNumChannel);
    table.add("autoTriggerNoteNumSkipMidiPlayers", autoTriggerNoteNumSkipMidiPlayers);
    table.add("numClones", numClones);
}

// The member starts as true, so a state without the key would otherwise halve its tuning: a stored
// value of 0.75 means 50 cents in the wide range but 25 in the narrow one.
void LayerSettings::afterRead(const mvnjson::value& state) {
    // States from before this option were tuned with the wide range.
    if (!state.contains("fineTuneRange50"))
        fineTuneRange50 = false;
}

} // namespace Mvn
