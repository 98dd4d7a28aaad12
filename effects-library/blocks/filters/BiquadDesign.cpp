/*
 * Computes second-order coefficients in double precision from an angle, a width and an amplitude.
 * The low and high versions of a shape share one formula, in which a sign mirrors the spectrum.
 * Each design is first written with its own leading feedback term, which dividedBy then scales to
 * 1, the form that magnitudeAt and the filters' recursions rely on.
 */
#include "effects-library/blocks/filters/BiquadDesign.h"

#include <cmath>
#include <complex>

namespace Nimb::T7M {
namespace {

BiquadDesign dividedBy(double a0, const BiquadDesign& design) {
    return {design.b0 / a0, design.b1 / a0, design.b2 / a0, design.a1 / a0, design.a2 / a0};
}

// The sine falls to 0 at angles 0 and pi. There a2 of a pass design reaches 1, which puts the
// poles on the unit circle, so angles belong strictly between the two.
double alphaOf(double angle, double width) {
    return 0.5 * std::sin(angle) * width;
}

/// `side` is 1 for the low end of the spectrum, and -1 for its mirror image at the high end.
BiquadDesign pass(double side, double angle, double width) {
    const double alpha = alphaOf(angle, width);
    const double cosine = std::cos(angle);
    // At angle pi/2 and width 1, alpha and b0 are both 0.5. Divided by 1.5, the low-pass is 1/3,
    // 2/3, 1/3 over 1, 0, 1/3, which has a gain of 1 at zero frequency.
    const double b0 = 0.5 * (1.0 - side * cosine);
    return dividedBy(1.0 + alpha, {b0, 2.0 * side * b0, b0, -2.0 * cosine, 1.0 - alpha});
}

double shelfSlopeOf(double angle, double width, double amplitude) {
    return 2.0 * std::sqrt(amplitude) * alphaOf(angle, width);
}

// The shelf's far end has a gain of amplitude squared and the other end a gain of 1, so an
// amplitude of 2 lifts the shelf fourfold.
BiquadDesign shelf(double side, double angle, double slope, double amplitude) {
    const double cosine = side * std::cos(angle);
    const double sum = amplitude + 1.0;
    const double difference = amplitude - 1.0;
    return dividedBy(sum + difference * cosine + slope, {.b0 = amplitude * (sum - difference * cosine + slope),
                                                         .b1 = 2.0 * side * amplitude * (difference - sum * cosine),
                                                         .b2 = amplitude * (sum - difference * cosine - slope),
                                                         .a1 = -2.0 * side * (difference + sum * cosine),
                                                         .a2 = sum + difference * cosine - slope});
}

} // namespace

BiquadDesign BiquadDesign::lowpass(double angle, double width) {
    return pass(1.0, angle, width);
}

BiquadDesign BiquadDesign::highpass(double angle, double width) {
    return pass(-1.0, angle, width);
}

BiquadDesign BiquadDesign::peak(double angle, double width, double amplitude) {
    // Alpha is multiplied by the amplitude above and divided by it below, so the centre gain is
    // amplitude squared, and a reciprocal amplitude gives the exact inverse filter.
    const double alpha = alphaOf(angle, width);
    const double middle = -2.0 * std::cos(angle);
    return dividedBy(1.0 + alpha / amplitude,
                     {1.0 + alpha * amplitude, middle, 1.0 - alpha * amplitude, middle, 1.0 - alpha / amplitude});
}

BiquadDesign BiquadDesign::lowShelf(double angle, double width, double amplitude) {
    return shelf(1.0, angle, shelfSlopeOf(angle, width, amplitude), amplitude);
}

BiquadDesign BiquadDesign::highShelf(double angle, double width, double amplitude) {
    return shelf(-1.0, angle, shelfSlopeOf(angle, width, amplitude), amplitude);
}

BiquadDesign BiquadDesign::lowShelfWithSlope(double angle, double slope, double amplitude) {
    return shelf(1.0, angle, slope, amplitude);
}

BiquadDesign BiquadDesign::highShelfWithSlope(double angle, double slope, double amplitude) {
    return shelf(-1.0, angle, slope, amplitude);
}

double BiquadDesign::magnitudeAt(double angle) const {
    const std::complex<double> delay = std::polar(1.0, -angle);
    return std::abs(b0 + (b1 + b2 * delay) * delay) / std::abs(1.0 + (a1 + a2 * delay) * delay);
}

double firstOrderPole(double angle) {
    const double cosine = std::cos(0.5 * angle);
    const double sine = std::sin(0.5 * angle);
    // This is (1 - tan(angle/2)) / (1 + tan(angle/2)), kept in sine and cosine because the tangent
    // has no finite value at pi. Angles 0, pi/2 and pi give 1, 0 and -1.
    return (cosine - sine) / (cosine + sine);
}

} // namespace Nimb::T7M
