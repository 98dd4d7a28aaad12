#include "engine/effects/dynamics/CompressorOptions.h"

namespace Mvn {

void CompressorOptions::describe(SettingsTable& table) {
    constexpr ParameterRange kRatioLimits{0.001f, 1e9f};

    describeRange(table, "Attack", attackMs);
    describeRange(table, "Release", releaseMs);
    describeRange(table, "Window", windowMs);
    describeRange(table, "Ratio", ratio, kRatioLimits);
    describeRange(table, "MakeupGain", makeupFactor);
    table.add("minThreshold", minThresholdDb);
    table.add("gainScale", fixedMakeupDb);
    table.add("autogainDezipper", makeupSmoothingMs);
    table.add("ratioDezipper", ratioSmoothingMs);
    table.add("legacyRatio", legacyRatio);
    describeRange(table, "Range", rangeDb);
    table.add("maxKneeDb", maxKneeDb);
    table.add("rmsQmodScale", rmsOutputScale);
    table.add("uiLowRange", shownDb.min);
    table.add("uiHighRange", shownDb.max);
}

float CompressorOptions::kneeDbAt(float value) const {
    constexpr float kNarrowestKneeDb = 0.05f;
    const float widthDb = value * maxKneeDb;
    return widthDb < kNarrowestKneeDb ? 0.0f : widthDb;
}

} // namespace Mvn
