// Four delay lines that feed each other through a Householder matrix.
#pragma once

#include "effects-library/blocks/Ring.h"

#include <array>

namespace Nimb::T7M {

class FourLineTank {
public:
    static constexpr std::size_t kLines = 4;
    /// Two over the number of lines: each line takes back half the sum of all outputs less its own, a Householder
    /// reflection, which loses no energy before the feedback gain and the damping.
    static constexpr float kMixingShare = 0.5f;

    /// Makes each line `frames` long and silent.
    void resize(int frames) {
        for (Ring& line : lines)
            line.resize(frames);
        outputs = {};
    }

    /// The first `UndampedLines` lines have no low-pass: they are read as they are.
    template <std::size_t UndampedLines = 0>
    void process(float input, float feedback) {
        const float common = (outputs[0] + outputs[1] + outputs[2] + outputs[3]) * feedback * kMixingShare + input;
        for (std::size_t line = 0; line < kLines; ++line) {
            lines[line].push(common - feedback * outputs[line]);
            const float read = lines[line][delays[line]];
            outputs[line] = line < UndampedLines ? read : outputs[line] + (read - outputs[line]) * damping[line];
        }
    }

    /// Reads a line ahead of its damping.
    float tap(std::size_t line, int age) const { return lines[line][age]; }

    /// In frames.
    std::array<int, kLines> delays{};
    /// The coefficients of the low-passes at the ends of the lines.
    std::array<float, kLines> damping{};

private:
    std::array<Ring, kLines> lines;
    std::array<float, kLines> outputs{};
};

} // namespace Nimb::T7M
