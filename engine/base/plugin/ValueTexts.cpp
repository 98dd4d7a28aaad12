/*
 * Turns parameter values into short texts, with the unit and the decimals chosen by the size of
 * the value.
 */
#include "engine/base/plugin/ValueTexts.h"

#include "dsp/maths/Clamp.h"

#include <fmt/format.h>

#include <cmath>

namespace Fendrel {

std::string formatFrequency(float hz) {
    if (hz >= 1000.0f)
        return fmt::format("{:.2f} kHz", hz * 0.001f);
    constexpr int kLimit = 1'000'000;
    // The added half makes truncation round to the nearest: 440.6 becomes 441.1 and prints as "441
    // Hz".
    return fmt::format("{} Hz", Dsp::truncateTo(hz + 0.5f, -kLimit, kLimit));
}

std::string formatPanValue(float pan) {
    // A pan of 0.05 gives 5, hence "95:05"; the two shares add up to 100.
    const int right = Dsp::truncateTo(std::nearbyint(pan * 100.0f), 0, 100);
    switch (right) {
    case 0:
        return "L";
    case 50:
        return "C";
    case 100:
        return "R";
    default:
        return fmt::format("{:02d}:{:02d}", 100 - right, right);
    }
}

std::string formatDuration(float seconds) {
    if (seconds < 0.02f)
        return fmt::format("{:.1f} ms", seconds * 1000.0f);
    if (seconds < 1.0f)
        return fmt::format("{:.0f} ms", seconds * 1000.0f);
    return fmt::format("{:.2f} s", seconds);
}

} // namespace Fendrel
