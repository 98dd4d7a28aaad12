/*
 * Builds a digital section from an analogue prototype by mapping its numerator and denominator
 * through one bilinear transform and scaling both by the denominator's leading term.
 */
#include "dsp/filters/BiquadFilter.h"

#include <utility>

namespace Fendrel::Dsp {
namespace {

/// The factors of z^0, z^-1 and z^-2.
struct Quadratic {
    float first, second, third;
};

/// The bilinear transform of high * s^2 + band * s + low.
Quadratic bilinear(float high, float band, float low, float warped) {
    // Both quadratics carry the factor warped^2 * (1 + z^-1)^2, which clears the fractions and
    // cancels in their ratio.
    const float bandTerm = band * warped;
    const float lowTerm = low * warped * warped;
    return {high + bandTerm + lowTerm, 2.0f * (lowTerm - high), high - bandTerm + lowTerm};
}

} // namespace

void BiquadCoefficients::design(BiquadType type, float warped, float q, float gainDb) {
    const float damping = 1.0f / q;
    const float boost = dbToLinear(std::abs(gainDb));
    Quadratic poles = bilinear(1.0f, damping, 1.0f, warped);
    Quadratic zeros{};

    // A cut is the inverse of the boost of the same size.
    const auto boostOrCut = [&](float high, float band, float low) {
        zeros = bilinear(high, band, low, warped);
        // At the centre of a peak, a boost of 2 over 1 becomes 1 over 2.
        if (!(gainDb >= 0.0f)) {
            std::swap(zeros, poles);
        }
    };

    switch (type) {
    case BiquadType::LowPass:
        zeros = bilinear(0.0f, 0.0f, 1.0f, warped);
        break;
    case BiquadType::HighPass:
        zeros = bilinear(1.0f, 0.0f, 0.0f, warped);
        break;
    case BiquadType::BandPass:
        zeros = bilinear(0.0f, damping, 0.0f, warped);
        break;
    case BiquadType::Notch:
        zeros = bilinear(1.0f, 0.0f, 1.0f, warped);
        break;
    case BiquadType::Peak:
        boostOrCut(1.0f, boost * damping, 1.0f);
        break;
    case BiquadType::LowShelf:
        boostOrCut(1.0f, std::sqrt(boost) * damping, boost);
        break;
    case BiquadType::HighShelf:
        boostOrCut(boost, std::sqrt(boost) * damping, 1.0f);
        break;
    default:
        // Going on would store the zeros while still empty, and silence the section.
        return;
    }

    // Taken after the switch, since a cut has swapped the poles. A low-pass with `warped` and `q`
    // of 1 has zeros 1, 2, 1 and poles 3, 0, 1, so b0 is 1/3 and the gain at DC is 1.
    const float scale = 1.0f / poles.first;
    *this = {zeros.first * scale, zeros.second * scale, zeros.third * scale, poles.second * scale, poles.third * scale};
}

} // namespace Fendrel::Dsp
