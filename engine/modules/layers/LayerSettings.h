#pragma once

// The fixed options of a layer. They change under the edit lock, except for those that a parameter can drive.

#include "engine/base/threads/Relaxed.h"

#include <cstdint>

namespace mvnjson {
class value;
}

namespace Mvn {

class SettingsTable;

struct LayerSettings {
    /// 1 selects the mono modes.
    Fendrel::Relaxed<std::int64_t> polyphony = 16;
    /// Only kept up to date for the state.
    Fendrel::Relaxed<std::int64_t> polyphonyLinux = 16;
    /// In mono, releasing a key brings back the note of one that is still down.
    bool monoBehavior = true;
    /// In mono, one voice moves from note to note.
    Fendrel::Relaxed<bool> trueLegato = false;
    bool useParametersForPolyAndTrueLegato = false;
    bool portamentoRestoredVoices = false;
    bool portamentoIsLegato = false;

    /// Layers of one zone cut each other off. 0 is no zone.
    Fendrel::Relaxed<std::int64_t> exclusiveZone = 0;
    bool useParameterForExclusiveZone = false;
    std::int64_t maxExclusiveZones = 64;

    /// In semitones either way.
    std::int64_t globalPitchShiftRange = 12;
    std::int64_t globalTransposeRange = 12;
    /// The global fine tune spans 50 cents either way, and not 100.
    bool fineTuneRange50 = true;
    bool quantizeGlobalPitch = false;
    bool quantizeGlobalTranspose = false;

    bool alwaysPlaying = false;
    bool dontMixIntoOutput = false;
    bool passMidiToGlobalEffects = false;
    bool passMidiToGlobalModulators = false;

    float levelDezipperTimeMs = 10.0f;
    float noEnvFadeoutTimeMs = 3.0f;
    float restoredVoiceFadeinTimeMs = 3.0f;
    float stealVoiceFadeOutTimeMs = 3.0f;

    /// Of the level meter.
    float dbMin = -96.0f;
    float dbMax = 0.0f;
    bool dbMode = false;

    bool stealRepeatedVoices = false;
    /// A voice that would fade out ends at once and leaves a tail.
    bool fastVoiceStealing = false;

    /// The note that the layer plays whenever it has no voice; negative for none.
    std::int64_t autoTriggerNoteNum = -1;
    std::int64_t autoTriggerNoteNumChannel = 0;
    bool autoTriggerNoteNumSkipMidiPlayers = false;

    std::int64_t numClones = 0;

    void describe(SettingsTable& table);
    void afterRead(const mvnjson::value& state);
};

} // namespace Mvn
