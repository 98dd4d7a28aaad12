#include "engine/effects/dynamics/CompressorOptions.h"

#include <cmath>
#include <limits>

namespace Mvn {

void CompressorOptions::describe(SettingsTable& table) {
    describeRange(table, "Attack", attackMs);
    describeRange(table, "Release", releaseMs);
    describeRange(table, "Window", windowMs);
    describeRange(table, "Ratio", ratio);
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

void CompressorOptions::afterRead(const mvnjson::value& state) {
    legacyRatio = state.getBool("legacyRatio", true);
    // The slopes are the ratios' inverses, worked out where subnormal numbers count as zero: any ratio whose inverse
    // is finite there is taken as it is, a negative one included. One nearer 0 is held at the nearest that has one, on
    // its own side of 0.
    for (float* each : {&ratio.min, &ratio.max}) {
        if (std::fabs(*each) < std::numeric_limits<float>::min())
            *each = std::copysign(std::numeric_limits<float>::min(), *each);
    }
}

float CompressorOptions::kneeDbAt(float value) const {
    constexpr float kNarrowestKneeDb = 0.05f;
    const float widthDb = value * maxKneeDb;
    return widthDb < kNarrowestKneeDb ? 0.0f : widthDb;
}

} // namespace Mvn
