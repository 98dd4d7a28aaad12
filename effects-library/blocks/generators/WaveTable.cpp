/*
 * Fills a table with one cycle of a wave, drawn as a cubic spline through ten knots. The
 * constructor first solves for the curvature at each knot, then evaluates the stretches between
 * them, storing each point together with its negated mirror image.
 */
#include "effects-library/blocks/generators/WaveTable.h"

namespace Nimb::T7M {
namespace {

struct Knot {
    int point;
    double value;
};

/// The first half of the cycle. The second is its mirror image, upside down.
constexpr Knot kKnots[] = {{0, 0.0},     {250, -0.154904}, {1000, -0.596846}, {1250, -0.71875}, {1500, -0.82144},
                           {2500, -1.0}, {3000, -0.94208}, {3750, -0.691964}, {4000, -0.57344}, {5000, 0.0}};
constexpr int kLastKnot = std::ssize(kKnots) - 1;

double widthAfter(int knot) {
    return kKnots[knot + 1].point - kKnots[knot].point;
}

double slopeAfter(int knot) {
    return (kKnots[knot + 1].value - kKnots[knot].value) / widthAfter(knot);
}

/// The second derivatives of the cubic spline through the knots. The mirror symmetry makes them 0 at both ends.
std::array<double, kLastKnot + 1> splineCurvatures() {
    std::array<double, kLastKnot + 1> curvatures{};
    std::array<double, kLastKnot + 1> couplings{};
    for (int knot = 1; knot < kLastKnot; ++knot) {
        const double before = widthAfter(knot - 1);
        // The zeros at knot 0 let the first row of the elimination run without a special case: at
        // knot 1 the pivot is 2 * (250 + 750) = 2000 and the coupling 750 / 2000 = 0.375.
        const double pivot = 2.0 * (before + widthAfter(knot)) - before * couplings[knot - 1];
        couplings[knot] = widthAfter(knot) / pivot;
        curvatures[knot] = (6.0 * (slopeAfter(knot) - slopeAfter(knot - 1)) - before * curvatures[knot - 1]) / pivot;
    }
    // Runs downwards, because each curvature needs the finished one after it.
    for (int knot = kLastKnot - 1; knot > 0; --knot)
        curvatures[knot] -= couplings[knot] * curvatures[knot + 1];
    return curvatures;
}

} // namespace

WaveTable::WaveTable() {
    const auto curvatures = splineCurvatures();
    for (int knot = 0; knot < kLastKnot; ++knot) {
        const double width = widthAfter(knot);
        for (int point = kKnots[knot].point; point < kKnots[knot + 1].point; ++point) {
            const double done = (point - kKnots[knot].point) / width;
            const double left = 1.0 - done;
            const double line = left * kKnots[knot].value + done * kKnots[knot + 1].value;
            // Zero at both ends of a stretch, so the curve still passes through the knots.
            const double bend =
                left * (left * left - 1.0) * curvatures[knot] + done * (done * done - 1.0) * curvatures[knot + 1];
            points[point] = static_cast<float>(line + bend * width * width / 6.0);
            // Point 0 also fills the closing point 10000. Point 5000 is never visited and keeps
            // its initial 0, the last knot's value.
            points[kPoints - point] = -points[point];
        }
    }
}

const WaveTable kSkewedSine;

} // namespace Nimb::T7M
