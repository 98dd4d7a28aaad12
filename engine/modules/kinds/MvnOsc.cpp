/*
 * Defines the parameters, settings and saved state that oscillators share, and turns positions in
 * 0..1 into texts, ranges and glide times. Settings are read from a table, adjusted by
 * `afterRead`, and `derive` computes the linear gain from the decibels. The parameter texts and
 * several ranges look at the settings each time they are called, so they follow later changes.
 * Incoming values pass through `filterParameterValue`, which snaps some of them to whole steps.
 * `lastNote` is shared by all voices of the module, which read and replace it when a glide starts.
 */
#include "engine/modules/kinds/MvnOsc.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"
#include "engine/base/plugin/ValueTexts.h"

#include <cmath>
#include <fmt/format.h>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kSemitonesPerOctave = 12.0f;
constexpr float kHighestNote = 127.0f;
constexpr ParameterRange kNoteRange{0.0f, kHighestNote};
/// The parameters that an oscillator adds to those of every module.
constexpr int kNumOscParameters = MvnOsc::kFirstOscParameter - static_cast<int>(MvnPlugin::kNumBaseParameters);

/// Far past anything audible, and near enough for every ratio to stay finite.
constexpr int kWidestPitchRange = 240;

/// A glide that is on lasts at least a hundredth of the longest time; the control spans the rest.
constexpr float kShortestPortamentoShare = 0.01f;
// Together with the shortest share this must make 1, so that the top of the control gives exactly
// the longest time.
constexpr float kPortamentoSpan = 0.99f;

// The limit is applied while the number still has 64 bits, so a huge value cannot wrap when it
// becomes an `int`. 7 gives -7..7, and 500 gives -240..240.
SemitoneRange symmetricRange(std::int64_t semitones) {
    const int limited = static_cast<int>(std::clamp<std::int64_t>(semitones, -kWidestPitchRange, kWidestPitchRange));
    return {-limited, limited};
}

ParameterRange asParameterRange(SemitoneRange range) {
    return {static_cast<float>(range.min), static_cast<float>(range.max)};
}

// Maps 0..1 to -50..50 cents: 0.75 gives 75 - 50, shown as "+25". The centre is shown as a plain
// "0", without the sign that the format would add.
std::string tuneText(float value) {
    const long cents = std::lrint(value * 100.0f) - 50;
    return cents == 0 ? "0" : fmt::format("{:+}", cents);
}

float quantizeToNote(float value) {
    // A stored value has eight decimals, which can leave it just below its note.
    constexpr float kStorageError = 0.001f;
    // Note 60 is stored as 0.47244094, which times 127 is about 59.9999994. Truncation alone would
    // make that 59; the allowance brings it to 60.
    return std::trunc(value * kHighestNote + kStorageError) / kHighestNote;
}

} // namespace

// Counts whole steps from `min`, rounding halves up. With -12..12, 0.52 is 12.48 steps, which
// becomes 12 and gives 0.5. An empty range returns the value as it is, since its span would be a
// zero divisor.
float SemitoneRange::quantize(float value) const {
    return max == min ? value : std::trunc(span() * value + 0.5f) / span();
}

// `gainBoost` is left out because `derive` computes it from `gainBoostDb`.
void OscSettings::describe(SettingsTable& table) {
    table.add("transposeMin", transpose.min, -kWidestPitchRange, kWidestPitchRange);
    table.add("transposeMax", transpose.max, -kWidestPitchRange, kWidestPitchRange);
    table.add("pitchMin", pitchShift.min, -kWidestPitchRange, kWidestPitchRange);
    table.add("pitchMax", pitchShift.max, -kWidestPitchRange, kWidestPitchRange);
    table.add("maxPortaTime", maxPortamentoMs, 0.0f, 1.0e6f);
    table.add("fixedRatePortamento", fixedRatePortamento);
    table.add("gainBoost", gainBoostDb, kSilenceDb, 96.0f);
    table.add("skipRenderingIfZeroLevel", skipRenderingIfZeroLevel);
    table.add("quantizeKeyTrack", quantizeKeyTrack);
    table.add("quantizePitch", quantizePitch);
}

// A single number for a range, if present, replaces both ends that the table has read.
void OscSettings::afterRead(const mvnjson::value& state) {
    if (state.contains("transposeRange"))
        transpose = symmetricRange(state.getInt64("transposeRange", OscSettings{}.transpose.max));
    if (state.contains("pitchRange"))
        pitchShift = symmetricRange(state.getInt64("pitchRange", OscSettings{}.pitchShift.max));
}

// Must run after each change of `gainBoostDb`, as the level text and the voices' gains use only
// the linear factor. 0 dB gives 1.
void OscSettings::derive() {
    gainBoost = dbToLinear(gainBoostDb);
}

MvnOsc::MvnOsc(const ModuleContext& context) : MvnPlugin(context) {
    const auto levelText = [this](float x) {
        // Zero has no finite value in decibels, so it gets its own text. Other levels are shown
        // with the boost included.
        return x == 0.0f ? "-oo" : fmt::format("{:.1f} dB", linearToDb(x * oscSettings.gainBoost));
    };
    // Text and range quote the time of a glide over an octave, the interval for which fixed rate
    // and fixed time agree.
    const auto portamentoText = [this](float x) {
        return x == 0.0f ? "Off" : fmt::format("{} ms", portamentoTime(x, kSemitonesPerOctave));
    };
    const auto portamentoRange = [this] {
        return ParameterRange{0.0f, static_cast<float>(portamentoTime(1.0f, kSemitonesPerOctave))};
    };
    const auto noteText = [this](float x) { return noteNumberText(static_cast<int>(std::lround(x * kHighestNote))); };

    editParameter(kFadeIn) = {.name = "Fadein",
                              .text = [](float x) { return Fendrel::formatDuration(fadeInSeconds(x)); }};
    // The entries must stand in the order of the enum from `kLevel` up to `kFirstOscParameter`,
    // since each index is tied to its entry by position alone.
    addParameters<kLevel, kFirstOscParameter>({
        {.name = "Level",
         .defaultValue = 0.5f,
         .text = levelText,
         .range =
             [this] {
                 return ParameterRange{-100.0f, oscSettings.gainBoost};
             },
         .normalize = [this](float db) { return clampUnit(dbToLinear(db) / oscSettings.gainBoost); }},
        {.name = "Pan",
         .defaultValue = 0.5f,
         .text = Fendrel::formatPanValue,
         .bipolar = true,
         .range = ParameterRange{-100.0f, 100.0f}},
        {.name = "Pitch",
         .defaultValue = 0.5f,
         .text = [this](float x) { return std::to_string(oscSettings.transpose.wholeAt(x)); },
         .bipolar = true,
         .range = [this] { return asParameterRange(oscSettings.transpose); }},
        {.name = "Tune",
         .defaultValue = 0.5f,
         .text = tuneText,
         .bipolar = true,
         .range = ParameterRange{-50.0f, 50.0f}},
        {.name = "Pitch Shift",
         .defaultValue = 0.5f,
         .text = [this](float x) { return std::to_string(std::lround(oscSettings.pitchShift.at(x))); },
         .bipolar = true,
         .range = [this] { return asParameterRange(oscSettings.pitchShift); }},
        {.name = "Portamento", .text = portamentoText, .range = portamentoRange},
        {.name = "Keytrack low", .text = noteText, .range = kNoteRange},
        {.name = "Keytrack hi", .defaultValue = 1.0f, .text = noteText, .range = kNoteRange},
    });
}

void MvnOsc::start() {
    MvnPlugin::start();
    // With no last note, the first note after a start has nothing to glide from:
    // `OscVoice::startGlide` then takes the new note as the previous one.
    lastNote.reset();
}

// Both ranges change under one edit lock. Each is limited to 240 semitones either way.
void MvnOsc::setPitchRanges(std::int64_t transposeRange, std::int64_t pitchShiftRange) {
    const auto edit = lockForEdit();
    oscSettings.transpose = symmetricRange(transposeRange);
    oscSettings.pitchShift = symmetricRange(pitchShiftRange);
}

int MvnOsc::portamentoTime(float value, float semitones) const {
    if (value == 0.0f)
        return 0;
    // Zero has already returned, so the shortest glide is about a hundredth of the maximum:
    // roughly 4 ms of 400, and all 400 at the top.
    float timeMs = (value * kPortamentoSpan + kShortestPortamentoShare) * oscSettings.maxPortamentoMs;
    // At a fixed rate the time grows with the interval, in either direction. At full portamento
    // and 400 ms, 7 semitones take 233 ms and 24 take 800.
    if (oscSettings.fixedRatePortamento)
        timeMs *= std::abs(semitones) / kSemitonesPerOctave;
    return truncateTo(timeMs, 0, std::numeric_limits<int>::max() / 2);
}

// "Pitch" always snaps to whole semitones, while "Pitch Shift" and the key tracking limits do so
// only if their settings ask for it. The base filters first, so the snapped value is the final
// one.
void MvnOsc::filterParameterValue(int index, float& value) {
    MvnPlugin::filterParameterValue(index, value);
    if (index == kPitch)
        value = oscSettings.transpose.quantize(value);
    else if (index == kPitchShift && oscSettings.quantizePitch)
        value = oscSettings.pitchShift.quantize(value);
    else if ((index == kKeytrackLow || index == kKeytrackHigh) && oscSettings.quantizeKeyTrack)
        value = quantizeToNote(value);
}

void MvnOsc::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnPlugin::getProgramState(out, fromFullState);
    // Only the presence of this key is tested on reading, not its value. `ncop` tells
    // `migrateParameters` how many oscillator parameters the state was written with.
    out["keyTrackValid"] = true;
    out["ncop"] = kNumOscParameters;
}

bool MvnOsc::setProgramState(const mvnjson::value& state, bool fromFullState) {
    // Stays in force until the method returns, so it also covers the key tracking values set
    // below.
    const RestoreScope restoring(*this);
    if (!MvnPlugin::setProgramState(state, fromFullState))
        return false;
    // The state is from before key tracking had a range.
    if (!state.contains("keyTrackValid")) {
        // From 0 to 1 the key tracking leaves every note as it is: note 60 gives 0 * 127 + (1 - 0)
        // * 60 = 60.
        setParameter(kKeytrackLow, 0.0f);
        setParameter(kKeytrackHigh, 1.0f);
    }
    return true;
}

void MvnOsc::migrateParameters(mvnjson::array& values, const mvnjson::value& state) const {
    MvnPlugin::migrateParameters(values, state);
    // The block starts right after the base parameters, so a change to the number of oscillator
    // parameters must go through `kFirstOscParameter` to be noticed here.
    widenParameterBlock(values, kNumBaseParameters, kNumOscParameters, state.get("ncop"));
}

} // namespace Mvn
