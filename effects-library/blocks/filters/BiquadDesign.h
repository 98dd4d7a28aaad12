// The classic second-order designs by the bilinear transform, shared by the library's filters.
#pragma once

namespace Nimb::T7M {

/// H(z) = (b0 + b1/z + b2/z^2) / (1 + a1/z + a2/z^2). An `angle` is the frequency in radians per sample, a `width` is
/// 1/Q and an `amplitude` is 10^(dB/40).
struct BiquadDesign {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    static BiquadDesign lowpass(double angle, double width);
    static BiquadDesign highpass(double angle, double width);
    static BiquadDesign peak(double angle, double width, double amplitude);
    static BiquadDesign lowShelf(double angle, double width, double amplitude);
    static BiquadDesign highShelf(double angle, double width, double amplitude);
    /// The shelves for a given `slope`, the term that the designs above take as 2 sqrt(amplitude) alpha.
    static BiquadDesign lowShelfWithSlope(double angle, double slope, double amplitude);
    static BiquadDesign highShelfWithSlope(double angle, double slope, double amplitude);

    double magnitudeAt(double angle) const;
};

/// The pole of a first-order low-pass, high-pass or allpass that turns over at `angle`.
double firstOrderPole(double angle);

} // namespace Nimb::T7M
