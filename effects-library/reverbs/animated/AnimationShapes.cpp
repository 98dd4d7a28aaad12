/*
 * Supplies the rhythmic gain curves as tables of breakpoints over one cycle, which a shape reads
 * either as they stand or upside down. A mode number picks a row of kModes with one shape for the
 * direct path and one for the coloured path, and the caller then asks each shape for its value at
 * the current phase. Shapes hold only spans into constant tables that live as long as the program,
 * so copying one copies no points. The lookup relies on points sorted by rising phase.
 */
#include "effects-library/reverbs/animated/AnimationShapes.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Shapers.h"

#include <algorithm>

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

// Jumps are written as very short ramps, here from 0.4999 to 0.5, so that no two points share a
// phase. The last point repeats the first one's value, as in the other tables, so the curve does
// not step when the phase wraps.
constexpr Breakpoint kSquare[] = {{0.0f, 1.0f}, {0.4999f, 1.0f}, {0.5f, 0.0f}, {0.9999f, 0.0f}, {1.0f, 1.0f}};
constexpr Breakpoint kPump[] = {
    {0.0f, 1.0f},    {0.0625f, 0.125f}, {0.125f, 0.0f}, {0.1875f, 0.03f}, {0.25f, 0.07f}, {0.3125f, 0.12f},
    {0.375f, 0.18f}, {0.4375f, 0.25f},  {0.5f, 0.34f},  {0.5625f, 0.5f},  {0.625f, 0.8f}, {0.6875f, 0.95f},
    {0.75f, 0.98f},  {0.8125f, 0.99f},  {0.875f, 1.0f}, {0.9375f, 1.0f},  {1.0f, 1.0f}};
constexpr Breakpoint kSaw[] = {{0.0f, 1.0f}, {0.9999f, 0.0f}, {1.0f, 1.0f}};
constexpr Breakpoint kTriangle[] = {{0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}};
constexpr Breakpoint kExponential[] = {{0.0f, 1.0f},  {0.05f, 0.76f},  {0.1f, 0.63f},  {0.2f, 0.51f}, {0.3f, 0.4f},
                                       {0.4f, 0.31f}, {0.5f, 0.23f},   {0.6f, 0.165f}, {0.7f, 0.11f}, {0.8f, 0.07f},
                                       {0.9f, 0.03f}, {0.9999f, 0.0f}, {1.0f, 1.0f}};
// Follows 0.5 + 0.5 * cos(2 * pi * (phase - 0.1)), so the peak lies at phase 0.1 and the trough at
// 0.6.
constexpr Breakpoint kSine[] = {
    {0.0f, 0.904508f}, {0.05f, 0.975528f}, {0.1f, 1.0f},      {0.15f, 0.975528f}, {0.2f, 0.904508f}, {0.25f, 0.793893f},
    {0.3f, 0.654508f}, {0.35f, 0.5f},      {0.4f, 0.345492f}, {0.45f, 0.206107f}, {0.5f, 0.095492f}, {0.55f, 0.024472f},
    {0.6f, 0.0f},      {0.65f, 0.024472f}, {0.7f, 0.095492f}, {0.75f, 0.206107f}, {0.8f, 0.345492f}, {0.85f, 0.5f},
    {0.9f, 0.654508f}, {0.95f, 0.793893f}, {1.0f, 0.904508f}};
constexpr Breakpoint kPulse[] = {{0.0f, 1.0f}, {0.2499f, 1.0f}, {0.25f, 0.0f}, {0.9999f, 0.0f}, {1.0f, 1.0f}};
constexpr Breakpoint kShortSaw[] = {{0.0f, 1.0f}, {0.5f, 0.0f}, {0.9999f, 0.0f}, {1.0f, 1.0f}};
// Two gaps of an eighth of a cycle in the first half, then open for the whole second half.
constexpr Breakpoint kTrance[] = {{0.0f, 1.0f},    {0.1245f, 1.0f}, {0.1255f, 0.0f}, {0.2495f, 0.0f}, {0.2505f, 1.0f},
                                  {0.3745f, 1.0f}, {0.3755f, 0.0f}, {0.4995f, 0.0f}, {0.5005f, 1.0f}, {1.0f, 1.0f}};

constexpr Shape plain(std::span<const Breakpoint> points) {
    return {points, false};
}

constexpr Shape flipped(std::span<const Breakpoint> points) {
    return {points, true};
}

// The mode is the index, so the order of the rows must stay. Where a row pairs a curve with its
// own flipped form, the two values add up to 1 and one path rises as the other falls; in the other
// rows both paths can be loud together.
constexpr ShapePair kModes[] = {
    {plain(kSquare), flipped(kSquare)},           // Rect 1
    {plain(kPulse), flipped(kPulse)},             // Rect 2
    {plain(kSaw), flipped(kSaw)},                 // Saw 1
    {plain(kShortSaw), flipped(kShortSaw)},       // Saw 2
    {plain(kExponential), flipped(kExponential)}, // Exp 1
    {plain(kExponential), flipped(kSaw)},         // Exp 2
    {plain(kTriangle), flipped(kTriangle)},       // Tri 1
    {plain(kTriangle), flipped(kExponential)},    // Tri 2
    {plain(kSine), flipped(kSine)},               // Sine 1
    {plain(kSine), flipped(kExponential)},        // Sine 2
    {flipped(kPump), plain(kPump)},               // Pump 1
    {plain(kSaw), plain(kPump)},                  // Pump 2
    {plain(kExponential), plain(kPump)},          // Pump 3
    {plain(kShortSaw), plain(kPump)},             // Pump 4
    {plain(kSquare), plain(kPump)},               // Pump 5
    {plain(kPulse), plain(kPump)},                // Pump 6
    {plain(kExponential), plain(kTrance)},        // Trance 1
    {plain(kPulse), plain(kTrance)},              // Trance 2
    {plain(kSine), plain(kTrance)},               // Trance 3
    {plain(kSaw), plain(kTrance)},                // Trance 4
};

} // namespace

float Shape::at(float phase) const {
    const auto after = std::ranges::upper_bound(points, phase, {}, &Breakpoint::phase);
    float value = 1.0f;
    if (after != points.begin() && after != points.end()) {
        const Breakpoint& before = after[-1];
        // The divisor is above 0, because upper_bound puts the phase at or after one point and
        // strictly before the next.
        value = Fendrel::Dsp::blend(before.value, after->value, (phase - before.phase) / (after->phase - before.phase));
    }
    return upsideDown ? 1.0f - value : value;
}

const ShapePair& shapesOfMode(int mode) {
    return Fendrel::Dsp::clampedEntry(kModes, mode);
}

} // namespace Nimb::T7M::AnimatedReverbSections
