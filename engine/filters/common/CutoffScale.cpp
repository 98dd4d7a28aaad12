/*
 * Converts a cutoff parameter to hertz and back through the default tuning, and builds the
 * parameter rows that display it.
 */
#include "engine/filters/common/CutoffScale.h"

#include "engine/base/music/TuningScale.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modules/core/Settings.h"

namespace Mvn {
namespace {

constexpr float kNoteSpan = 127.0f;

} // namespace

float CutoffScale::toHz(float value) const {
    // With an offset of 12, a value of 0.5 gives note 0.5 * 127 + 12 = 75.5. The factor then
    // multiplies the frequency, not the note.
    return Fendrel::defaultTuningScale().getFrequency(value * kNoteSpan + offsetNotes) * factor;
}

float CutoffScale::toValue(float hz) const {
    // Undoes toHz() in reverse order: note 75.5 gives (75.5 - 12) / 127 = 0.5.
    return (Fendrel::defaultTuningScale().getNoteForFrequency(hz / factor) - offsetNotes) / kNoteSpan;
}

void CutoffScale::describe(SettingsTable& table) {
    table.add("cutoffOffset", offsetNotes);
}

ParameterInfo cutoffParameter(std::function<float(float)> toHz) {
    return {.name = "Cutoff", .defaultValue = 0.5f, .text = [toHz = std::move(toHz)](float value) {
                return Fendrel::formatFrequency(toHz(value));
            }};
}

ParameterInfo cutoffParameterInHz(const CutoffScale& scale) {
    ParameterInfo row = cutoffParameter([&scale](float value) { return scale.toHz(value); });
    // Worked out at each call, so the range follows a changed offset.
    row.range = [&scale] { return ParameterRange{scale.toHz(0.0f), scale.toHz(1.0f)}; };
    row.normalize = [&scale](float hz) { return scale.toValue(hz); };
    return row;
}

} // namespace Mvn
