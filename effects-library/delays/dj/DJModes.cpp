/*
 * Fixed tables turn a mode and its two control values into an engine, a start rule and musical
 * amounts. A mode picks a row of traits, whose lists give the controls their choices; a control
 * value then goes back through its list to become an index into a parallel table. Nothing here
 * changes after start-up, so the lookups share no mutable state.
 */
#include "effects-library/delays/dj/DJModes.h"

namespace Nimb::T7M::DJ {
namespace {

// Beats pair with labels by index, so inserting an entry also shifts the lists that take a subspan
// of this table.
constexpr double kEchoBeats[] = {1.0 / 32, 1.0 / 16, 0.125, 0.25, 1.0 / 3, 0.5, 0.75, 1, 1.5, 2, 3, 4};
constexpr double kStepBeats[] = {1.0 / 16, 0.125, 0.25, 1.0 / 3, 0.5, 0.75, 1, 2};
// Parallel to kStepBeats. From a quarter beat up, the steps last a quarter beat (0.75 / 3, 2 / 8),
// except that 1/3 is cut into two sixths.
constexpr int kStepCounts[] = {1, 1, 1, 2, 2, 3, 4, 8};
constexpr double kSpeedUpBeats[] = {0.25, 0.5, 0.75, 1, 2};
constexpr double kRollBeats[] = {1.0 / 32, 1.0 / 16, 0.125, 0.25, 0.5, 1, 2};
// Leaves out 3 beats, so it can't be a contiguous subspan of kEchoBeats.
constexpr double kTriggerEchoBeats[] = {0.25, 1.0 / 3, 0.5, 0.75, 1, 1.5, 2, 4};

// Skipping three entries makes the first label meet 0.25 and leaves nine beats for nine labels.
const kvParameterTypeDivision kEchoOutTimes("Time 1/4|Time 1/3|Time 1/2|Time 3/4|Time 1|Time 3/2|Time 2|Time 3|Time 4",
                                            std::span(kEchoBeats).subspan(3));
const kvParameterTypeDivision kStepTimes("Time 1/16|Time 1/8|Time 1/4|Time 1/3|Time 1/2|Time 3/4|Time 1|Time 2",
                                         kStepBeats);
const kvParameterTypeDivision kSpeedUpTimes("Time 1/4|Time 1/2|Time 3/4|Time 1|Time 2", kSpeedUpBeats);
const kvParameterTypeDivision kRollTimes("Time 1/32|Time 1/16|Time 1/8|Time 1/4|Time 1/2|Time 1|Time 2", kRollBeats);
const kvParameterTypeDivision kTriggerEchoTimes("Time 1/4|Time 1/3|Time 1/2|Time 3/4|Time 1|Time 3/2|Time 2|Time 4",
                                                kTriggerEchoBeats);
const kvParameterTypeString kFallingScaleType("Scl Maj|Scl Min|Scl Whole|Scl Penta");
// Differs from the falling list from the third entry on, so a stored choice means nothing without
// its mode.
const kvParameterTypeString kRidingScaleType("Scl Maj|Scl Min|Scl Oct1|Scl Oct2|Scl Penta");

// Rows follow the order of Mode, which indexes them. Storing addresses lets the table name lists
// that are defined further down. The pattern rows have null times, so check before dereferencing.
constexpr ModeTraits kModes[] = {
    {Engine::echo, Start::atOnce, &kEchoTimes, &kUnusedType},               // Echo
    {Engine::timeSweep, Start::onGrid, &kSweepTimes, &kLengthType},         // Time Sweep
    {Engine::echo, Start::atOnce, &kEchoTimes, &kUnusedType},               // Ducking Echo
    {Engine::echo, Start::onGrid, &kEchoOutTimes, &kUnusedType},            // Echo Out
    {Engine::pattern, Start::afterLoop, nullptr, &kBarsType},               // Fill Out
    {Engine::spiral, Start::atOnce, &kEchoTimes, &kResoType},               // Spiral
    {Engine::pitchStep, Start::afterLoop, &kStepTimes, &kLengthType},       // Duck Down
    {Engine::pitchStep, Start::afterLoop, &kStepTimes, &kFallingScaleType}, // Scale Down
    {Engine::pitchStep, Start::afterLoop, &kStepTimes, &kRidingScaleType},  // Scale Ride
    {Engine::helix, Start::atOnce, &kEchoTimes, &kHelixTimeType},           // Helix
    {Engine::speedUp, Start::onGrid, &kSpeedUpTimes, &kLengthType},         // Helix Out
    {Engine::roll, Start::afterLoop, &kRollTimes, &kUnusedType},            // Roll
    {Engine::echo, Start::atOnce, &kTriggerEchoTimes, &kDecayType},         // TR-Echo
    {Engine::highpassEcho, Start::onGrid, &kEchoTimes, &kLengthType},       // TR-HPEcho
    {Engine::pitchStep, Start::atOnce, &kStepTimes, &kLengthType},          // TR-DuckDown
    {Engine::timeSweep, Start::onGrid, &kSweepTimes, &kLengthType},         // TR-TimeSweep
    {Engine::pattern, Start::atOnce, nullptr, &kBarsType},                  // TR-Helix
};

// One row for each entry of kLengthType, from quick to slow. A level multiplied by 0.5 falls below
// 0.0005 after 11 steps, by 0.975 after 301.
constexpr Length kLengths[] = {
    {0.5f, 0.7f, 4.0f},    {0.6f, 0.59f, 3.0f},  {0.7f, 0.49f, 2.0f},      {0.81f, 0.4f, 1.5f},   {0.87f, 0.32f, 1.0f},
    {0.91f, 0.25f, 0.75f}, {0.94f, 0.19f, 0.5f}, {0.96f, 0.14f, 1.0f / 3}, {0.975f, 0.1f, 0.25f},
};

} // namespace

// Same order as Mode; the TR- names stay last because isTriggerMode compares against the first of
// them.
const kvParameterTypeString kModeType("Echo|Time Sweep|Ducking Echo|Echo Out|Fill Out|Spiral|Duck Down|Scale Down|"
                                      "Scale Ride|Helix|Helix Out|Roll|TR-Echo|TR-HPEcho|TR-DuckDown|TR-TimeSweep|"
                                      "TR-Helix");
const kvParameterTypeString kUnusedType("--");
const kvParameterTypeDivision
    kEchoTimes("Time 1/32|Time 1/16|Time 1/8|Time 1/4|Time 1/3|Time 1/2|Time 3/4|Time 1|Time 3/2|Time 2|Time 3|Time 4",
               kEchoBeats);
const kvParameterTypeDivision
    kSweepTimes("Time 1/16|Time 1/8|Time 1/4|Time 1/3|Time 1/2|Time 3/4|Time 1|Time 3/2|Time 2|Time 3|Time 4",
                std::span(kEchoBeats).subspan(1));
const kvParameterTypeString kPatternType("Patt 1|Patt 2|Patt 3|Patt 4|Patt 5|Patt 6|Patt 7|Patt 8|Patt 9|"
                                         "Patt 10(T)|Patt 11(T)|Patt 12(T)|Patt 13(T)");
const kvParameterTypeString kBarsType("1 Bar|2 Bars|3/4 Bars");
const kvParameterTypeString
    kLengthType("Length 1|Length 2|Length 3|Length 4|Length 5|Length 6|Length 7|Length 8|Length 9");
const kvParameterTypeString kResoType("Reso Low|Reso Mid|Reso High");
const kvParameterTypeExp kHelixTimeType(2.0f, 4000.0f, "", "%.0f ms");
const kvParameterTypeFloat kDecayType(0.0f, 9.0f, "", "%.1f %%");

const ModeTraits& traitsOf(Mode mode) {
    return kModes[static_cast<int>(mode)];
}

const Length& lengthAt(float value) {
    return kLengths[kLengthType.toStep(value)];
}

// Expects the Param1 value of a mode that uses kStepTimes, since another list would map it to a
// different index. "Time 3/4" is index 5, which gives 3 steps.
int stepsPerRepeat(float value) {
    return kStepCounts[kStepTimes.toStep(value)];
}

} // namespace Nimb::T7M::DJ
