#include "dsp/filters/quarl/Kit.h"

#include <cmath>

namespace Quarl::Detail {

namespace {

constexpr int kOrder = LadderOutputs::kNumStages;

} // namespace

bool rootsInsideUnitCircle(std::array<double, kOrder> c) {
    // With the leading 1 in front: p(z) - r z^n p(1/z), divided by z, has the roots of p inside the circle exactly
    // when |r| < 1, for r the last coefficient over the first.
    std::array<double, kOrder + 1> coefficients{1.0, c[0], c[1], c[2], c[3]};
    for (int degree = kOrder; degree > 0; --degree) {
        const double reflection = coefficients[degree] / coefficients[0];
        if (!(std::abs(reflection) < 1.0))
            return false;
        std::array<double, kOrder + 1> reduced{};
        for (int i = 0; i < degree; ++i)
            reduced[i] = coefficients[i] - reflection * coefficients[degree - i];
        coefficients = reduced;
    }
    return true;
}

std::array<double, kOrder> characteristicPolynomial(const std::array<std::array<double, kOrder>, kOrder>& matrix) {
    // M_k = A M_(k-1) + c_(k-1) I, c_k = -trace(A M_k) / k, starting from M_0 = 0 and c_0 = 1.
    std::array<double, kOrder + 1> c{1.0};
    std::array<std::array<double, kOrder>, kOrder> m{};
    for (int k = 1; k <= kOrder; ++k) {
        std::array<std::array<double, kOrder>, kOrder> next{};
        for (int row = 0; row < kOrder; ++row) {
            for (int column = 0; column < kOrder; ++column) {
                double sum = row == column ? c[k - 1] : 0.0;
                for (int i = 0; i < kOrder; ++i)
                    sum += matrix[row][i] * m[i][column];
                next[row][column] = sum;
            }
        }
        m = next;
        double trace = 0.0;
        for (int row = 0; row < kOrder; ++row)
            for (int i = 0; i < kOrder; ++i)
                trace += matrix[row][i] * m[i][row];
        c[k] = -trace / k;
    }
    return {c[1], c[2], c[3], c[4]};
}

} // namespace Quarl::Detail
