// The coefficient k of a one-pole low-pass, state += (input - state) * k.
#pragma once

namespace Nimb::T7M {

/// A cheap approximation of 1 - exp(-2 pi f), with the frequency f as a fraction of the sample rate.
constexpr float onePoleCoefficient(float frequency) {
    return ((frequency * frequency - frequency) * 17.7f + 6.2831855f) * frequency;
}

} // namespace Nimb::T7M
