/*
 * Maps a selection to a waveform and an optional shape offset for one lane, and shifts the phase
 * to suit.
 */
#include "effects-library/blocks/generators/OscillatorBank.h"

#include <optional>

namespace Nimb::T7M {
namespace {

struct Selection {
    int waveform = 0;
    std::optional<float> shapeOffset = std::nullopt;
};

constexpr Selection kSelections[] = {{0}, {1}, {2, 0.75f}, {3}, {4}, {5, 0.485f}, {5, 0.285f}, {5, 0.165f}};

constexpr float phaseOffsetOf(int waveform) {
    return waveform == 4 ? 0.25f : 0.0f;
}

} // namespace

void kvOscillatorBank::setWaveform(int lane, int selection) {
    if (selection < 0 || selection >= std::ssize(kSelections))
        return;
    const Selection& selected = kSelections[selection];
    // Selections without an offset leave the lane's last shape in place.
    if (selected.shapeOffset)
        shapeOffset[lane] = baseShapeOffset[lane] + *selected.shapeOffset;

    // Going from waveform 0 to 4 at phase 0.9 gives 1.15, wrapped to 0.15; going back gives -0.1,
    // wrapped to 0.9.
    const float moved = phase[lane] + phaseOffsetOf(selected.waveform) - phaseOffsetOf(waveform[lane]);
    phase[lane] = moved >= 1.0f ? moved - 1.0f : moved < 0.0f ? moved + 1.0f : moved;
    waveform[lane] = selected.waveform;
}

} // namespace Nimb::T7M
