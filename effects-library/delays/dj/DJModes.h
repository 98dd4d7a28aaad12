// What sets the modes of the DJ delay apart, and the lists that their two free controls choose from. Any thread.
#pragma once

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/ContinuousTypes.h"

namespace Nimb::T7M::DJ {

enum class Mode {
    echo,
    timeSweep,
    duckingEcho,
    echoOut,
    fillOut,
    spiral,
    duckDown,
    scaleDown,
    scaleRide,
    helix,
    helixOut,
    roll,
    trEcho,
    trHighpassEcho,
    trDuckDown,
    trTimeSweep,
    trHelix,
};

/// On only arms such a mode. It fires when the fader is pulled down.
constexpr bool isTriggerMode(Mode mode) {
    return mode >= Mode::trEcho;
}

enum class Engine { echo, timeSweep, spiral, highpassEcho, helix, pattern, pitchStep, speedUp, roll };

enum class Start {
    atOnce,
    onGrid,
    /// On the grid, once a whole loop has gone by.
    afterLoop,
};

struct ModeTraits {
    Engine engine;
    Start start;
    /// The list of Param1. Null where that chooses a pattern.
    const kvParameterTypeDivision* times;
    const kvParameterType* param2Type;
};

const ModeTraits& traitsOf(Mode mode);

/// What a choice of the "Length" list means to the modes that offer it.
struct Length {
    float levelPerStep;
    /// The share of the way to the final speed that each repeat covers.
    float approach;
    /// Entries of the sweep table for each eighth of a beat.
    float sweepSpeed;
};

const Length& lengthAt(float value);

extern const kvParameterTypeString kModeType;
/// "--", for a control that the mode does not offer.
extern const kvParameterTypeString kUnusedType;
extern const kvParameterTypeDivision kEchoTimes;
extern const kvParameterTypeDivision kSweepTimes;
extern const kvParameterTypeString kPatternType;
extern const kvParameterTypeString kBarsType;
extern const kvParameterTypeString kLengthType;
extern const kvParameterTypeString kResoType;
extern const kvParameterTypeExp kHelixTimeType;
extern const kvParameterTypeFloat kDecayType;

/// Into how many steps the pitch-step modes cut the time that this value of Param1 chooses.
int stepsPerRepeat(float value);

} // namespace Nimb::T7M::DJ
