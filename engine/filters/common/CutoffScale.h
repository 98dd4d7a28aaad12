#pragma once

// How a filter's "Cutoff" becomes a frequency: as a note of the default tuning, whatever the instrument's. Any thread.

#include "engine/modules/core/ParameterInfo.h"

namespace Mvn {

class SettingsTable;

struct CutoffScale {
    /// The factor of the filters whose cutoff is not tuned to the keyboard.
    static constexpr float kUntunedFactor = 1.75f;

    float offsetNotes = 0.0f;
    float factor = 1.0f;

    /// 0..1 spans the notes 0 to 127, before the offset.
    float toHz(float value) const;
    /// The inverse. It is not limited to 0..1.
    float toValue(float hz) const;

    /// Adds the offset to a module's settings.
    void describe(SettingsTable& table);
};

/// The "Cutoff" row. It shows a frequency, but text entry is in per cent.
ParameterInfo cutoffParameter(std::function<float(float value)> toHz);

/// The same with text entry in hertz. It follows later changes to `scale`, which must live as long as the row.
ParameterInfo cutoffParameterInHz(const CutoffScale& scale);

} // namespace Mvn
