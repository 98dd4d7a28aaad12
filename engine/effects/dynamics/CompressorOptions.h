#pragma once

// The settings of both compressors, and what they make of the parameters' values.

#include "engine/effects/common/EffectParameters.h"

namespace Mvn {

struct CompressorOptions {
    /// "Ratio" runs from the largest ratio to the smallest, as it did for the presets that do not have this key.
    bool legacyRatio = false;
    ParameterRange attackMs{0.0f, 150.0f};
    ParameterRange releaseMs{10.0f, 300.0f};
    ParameterRange windowMs{1.0f, 10.0f};
    ParameterRange ratio{1.0f, 4.0f};
    /// The share of the threshold that the automatic gain does not make up for: `min` at the largest ratio.
    ParameterRange makeupFactor{0.5f, 1.0f};
    ParameterRange rangeDb{-100.0f, -30.0f};
    /// The levels that the curve shows.
    ParameterRange shownDb{-90.0f, 1.0f};
    float minThresholdDb = -36.0f;
    float maxKneeDb = 30.0f;
    /// The part of the automatic gain that is always there.
    float fixedMakeupDb = 0.0f;
    float makeupSmoothingMs = 0.0f;
    float ratioSmoothingMs = 0.0f;
    float rmsOutputScale = 1.0f;

    void describe(SettingsTable& table);
    void afterRead(const mvnjson::value& state);

    float thresholdDbAt(float value) const { return value * minThresholdDb; }
    float kneeDbAt(float value) const;
    float makeupFactorAt(float ratioValue) const { return valueIn(makeupFactor, gentleness(ratioValue)); }
    /// 1 / ratio.
    float slopeAt(float ratioValue) const { return valueIn(slopes(), gentleness(ratioValue)); }
    float ratioValueOf(float slope) const { return gentleness(positionIn(slopes(), slope)); }

private:
    /// 0 at the largest ratio. It is its own inverse.
    float gentleness(float ratioValue) const { return legacyRatio ? ratioValue : 1.0f - ratioValue; }
    ParameterRange slopes() const { return {1.0f / ratio.max, 1.0f / ratio.min}; }
};

} // namespace Mvn
