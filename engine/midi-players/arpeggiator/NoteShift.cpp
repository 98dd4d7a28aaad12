/*
 * Adds one cycle's semitones to the offset and, once the distance travelled would pass the limit,
 * starts over or turns back as the limit option says. Travel is counted without the sign of the
 * shift, which alongShift() puts back when an offset is derived from a distance.
 */
#include "engine/midi-players/arpeggiator/NoteShift.h"

#include <cstdlib>

namespace Mvn {

bool NoteShift::advance() {
    using enum LimitOption;
    // Landing exactly on the limit leads back to zero: steps of 4 with a limit of 12 give 4, 8,
    // 12, 0 and not 4 again.
    if (limitOption == FloatReset && travel == limitSemitones) {
        startOver();
        return true;
    }

    const int stride = std::abs(semitonesPerCycle);
    travel = static_cast<std::uint16_t>(travel + stride);
    const int excess = travel - limitSemitones;
    if (excess <= 0) {
        const bool onward = rising || limitOption == Stop || limitOption == Reset;
        offset = static_cast<std::int16_t>(offset + (onward ? semitonesPerCycle : -semitonesPerCycle));
        return true;
    }

    switch (limitOption) {
    case Stop:
    case Reset:
        startOver();
        break;
    case FloatReset:
        travel = static_cast<std::uint16_t>(excess);
        offset = static_cast<std::int16_t>(alongShift(excess));
        break;
    case Unipolar:
    case Bipolar:
        turn(stride, limitOption == Bipolar);
        break;
    case FloatUnipolar:
    case FloatBipolar:
        turn(excess, limitOption == FloatBipolar);
        break;
    }
    return limitOption != Stop;
}

// With 5 per cycle and a limit of 12, Unipolar gives 5, 10, 7, 2, 5 and FloatUnipolar gives 5, 10,
// 9, 4, 1.
void NoteShift::turn(int overshoot, bool throughZero) {
    const int lowerEnd = throughZero ? -limitSemitones : 0;
    offset = static_cast<std::int16_t>(alongShift(rising ? limitSemitones - overshoot : lowerEnd + overshoot));
    travel = static_cast<std::uint16_t>(lowerEnd + overshoot);
    rising = !rising;
}

void NoteShift::startOver() {
    offset = 0;
    travel = 0;
}

void NoteShift::reset() {
    startOver();
    rising = true;
}

} // namespace Mvn
