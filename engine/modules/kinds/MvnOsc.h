#pragma once

// The base of every sound source that a layer plays note by note: its common parameters and settings. Its voices derive
// from `OscVoice`. Threads are as for `MvnPlugin`.

#include "engine/modules/core/MvnPlugin.h"

#include <cmath>
#include <optional>

namespace Mvn {

/// The whole semitones that a parameter spans.
struct SemitoneRange {
    int min = 0;
    int max = 0;

    float span() const { return static_cast<float>(max - min); }
    float at(float value) const { return span() * value + static_cast<float>(min); }
    /// For a value in 0..1.
    int wholeAt(float value) const { return static_cast<int>(std::lround(span() * value)) + min; }
    /// The value of the nearest whole semitone.
    float quantize(float value) const;
};

struct OscSettings {
    /// Of "Pitch" and of "Pitch Shift".
    SemitoneRange transpose{-12, 12};
    SemitoneRange pitchShift{-48, 48};
    float maxPortamentoMs = 400.0f;
    /// The portamento time is that of an octave, and not of any interval.
    bool fixedRatePortamento = false;
    float gainBoostDb = 0.0f;
    bool skipRenderingIfZeroLevel = false;
    bool quantizeKeyTrack = true;
    bool quantizePitch = false;

    float gainBoost = 1.0f;

    void describe(SettingsTable& table);
    void afterRead(const mvnjson::value& state);
    void derive();
};

class MvnOsc : public MvnPlugin {
public:
    static constexpr ModuleKind kKind = ModuleKind::Oscillator;
    /// The script class from which a type of this kind derives its own, unless a class between has a script class.
    using ScriptedClass = MvnOsc;

    enum : int {
        kFadeIn = kContextual,
        kLevel,
        kPan,
        kPitch,
        kTune,
        kPitchShift,
        kPortamento,
        kKeytrackLow,
        kKeytrackHigh,
        kFirstOscParameter
    };

    explicit MvnOsc(const ModuleContext& context);

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 2; }
    int defaultProcessingLevel() const override { return kPerVoiceLevel; }
    bool acceptsFeedbackPlugin() const override { return true; }

    void start() override;

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnPlugin::setProgramState;

    const OscSettings& getOscSettings() const { return oscSettings; }
    /// Lets "Pitch" and "Pitch Shift" reach so many semitones either way.
    void setPitchRanges(std::int64_t transposeRange, std::int64_t pitchShiftRange);

    /// The whole milliseconds that a glide over `semitones` takes with "Portamento" at `value`.
    int portamentoTime(float value, float semitones) const;

protected:
    void filterParameterValue(int index, float& value) override;
    void migrateParameters(mvnjson::array& values, const mvnjson::value& state) const override;

private:
    friend class OscVoice;

    OscSettings& oscSettings = addSettings<OscSettings>();
    /// Where the next glide comes from. Audio thread.
    std::optional<std::uint8_t> lastNote;
};

/// The longest fade-in, at the top of a "Fadein" parameter.
inline constexpr float kLongestFadeInSeconds = 0.1f;

/// The length of the fade-in that a "Fadein" parameter asks for: the cube of its position gives fine control over
/// the shortest fades.
constexpr float fadeInSeconds(float value) {
    return value * value * value * kLongestFadeInSeconds;
}

} // namespace Mvn
