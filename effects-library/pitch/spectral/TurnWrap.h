// Bringing an angle into -pi..pi a turn at a time, in the precision it is given, without taking the turns one by one.
// Any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <emmintrin.h>
#include <limits>
#include <numbers>
#include <span>
#include <type_traits>
#include <utility>

namespace Nimb::T7M {

/// Subtracts or adds 2 pi, rounded after each step, until the angle lies in -pi..pi. This is what `wrapTurns` gives.
template <typename Real>
Real wrapTurnsOneByOne(Real angle) {
    constexpr Real kPi = std::numbers::pi_v<Real>;
    constexpr Real kTurn = 2 * kPi;
    while (angle > kPi)
        angle -= kTurn;
    while (angle < -kPi)
        angle += kTurn;
    return angle;
}

/// The bits of `wrapTurnsOneByOne`, for angles below 2048 in magnitude at the cost of a few steps; larger ones take
/// their turns one by one.
///
/// Why a handful of operations give the same bits as the loop: both branches of the loop are the same walk on the
/// magnitude s (s = fl(s - 2 pi) while s > pi), with the sign put back at the end, since rounding is symmetric. Every
/// value of the walk is a multiple of its binade's spacing u, and so is 2 pi rounded to that spacing, R. A step whose
/// result stays in the binade rounds the exact difference s - 2 pi to the spacing, and as s is on the grid, that is
/// s - R exactly; a step that leaves the binade for the one below rounds to the finer spacing of the lower binade, that
/// is s - R of the lower binade. (Where R falls short of 2 pi by more than a quarter of the spacing, a step of R onto
/// 2^b itself leaves the binade: the exact difference lies below 2^b and rounds on the finer grid there.) So the walk
/// takes n steps of R in the binade where it starts, where n follows from one division, then moves down binade by
/// binade, taking in each a count of steps that can only be one of two values. Below the binade at 64 (8 in single
/// precision), 2 pi lies on the grid of every binade, and the steps are exact. All the subtractions below are exact,
/// because each result is a value of the walk, or one step either side of one.
///
/// One binade per precision holds a tie: there, 2 pi lies half-way between two grid points, and the rounding goes to
/// the even one. A walk that enters that binade from above arrives on an even point and keeps stepping by the same
/// amount, R rounded to even; one that starts there on an odd point takes its first step as the loop would.
template <typename Real>
Real wrapTurns(Real angle);

namespace turn_wrap {

template <typename Real>
struct Walk {
    using Bits = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(Real) == sizeof(Bits) && std::numeric_limits<Real>::is_iec559);

    static constexpr int kDigits = std::numeric_limits<Real>::digits;
    static constexpr int kBias = std::numeric_limits<Real>::max_exponent - 1;
    static constexpr Real kPi = std::numbers::pi_v<Real>;
    static constexpr Real kTurn = 2 * kPi;
    /// The binade [2^kHighest, 2^(kHighest + 1)) is the highest that is walked in steps.
    static constexpr int kHighest = 10;

    /// Exact values on the grid of [2, 4), whose spacing is one unit.
    static constexpr Real kUnit = [] {
        Real unit = 1;
        for (int i = 0; i < kDigits - 2; ++i)
            unit /= 2;
        return unit;
    }();
    static constexpr std::int64_t toUnits(Real value) { return static_cast<std::int64_t>(value / kUnit); }
    static constexpr Real fromUnits(std::int64_t units) { return static_cast<Real>(units) * kUnit; }
    static constexpr std::int64_t kTurnUnits = toUnits(kTurn);
    static constexpr std::int64_t kPiUnits = toUnits(kPi);
    static_assert(fromUnits(kTurnUnits) == kTurn && fromUnits(kPiUnits) == kPi);

    /// Spacing of binade `b` ([2^b, 2^(b + 1))), in units.
    static constexpr std::int64_t spacing(int b) { return std::int64_t{1} << (b - 1); }
    static constexpr std::int64_t lowerEdge(int b) { return std::int64_t{1} << (b + kDigits - 2); }
    /// 2 pi rounded to the grid of binade `b`, a tie going to the even point.
    static constexpr std::int64_t step(int b) {
        const std::int64_t u = spacing(b);
        std::int64_t count = kTurnUnits / u;
        const std::int64_t rest = kTurnUnits % u;
        if (2 * rest > u || (2 * rest == u && count % 2 != 0))
            ++count;
        return count * u;
    }
    static constexpr bool isTie(int b) { return 2 * (kTurnUnits % spacing(b)) == spacing(b); }
    /// The least value from which a step stays in binade `b`, less R. A step that would land on 2^b by R rounds the
    /// exact difference to the finer grid below 2^b instead, and lands there when R fell short of 2 pi by more than a
    /// quarter of the spacing.
    static constexpr std::int64_t edge(int b) {
        return lowerEdge(b) + (4 * (kTurnUnits - step(b)) > spacing(b) ? spacing(b) : 0);
    }

    /// The highest binade whose grid holds 2 pi itself: from there down, the steps are exact.
    static constexpr int kExact = [] {
        int b = 1;
        while (kTurnUnits % spacing(b + 1) == 0)
            ++b;
        return b;
    }();
    static_assert(kExact >= 2 && kExact < kHighest);
    static_assert(
        [] {
            for (int b = kExact + 2; b <= kHighest; ++b)
                if (isTie(b))
                    return false;
            return true;
        }(),
        "a tie above the lowest binade that is walked would need its own first step");

    /// Values in binade `b` of a walk that arrives from the binade above, whose last value there lies from its edge
    /// to its edge plus R: fewest and most.
    static constexpr std::int64_t fewestSteps(int b) { return (edge(b + 1) - edge(b)) / step(b); }
    static constexpr std::int64_t mostSteps(int b) {
        return (edge(b + 1) + step(b + 1) - spacing(b + 1) - edge(b)) / step(b);
    }
    static_assert([] {
        for (int b = kExact + 1; b < kHighest; ++b)
            if (mostSteps(b) - fewestSteps(b) > 1)
                return false;
        return true;
    }());

    /// Exact steps from the last value in the lowest walked binade, from its edge to its edge plus R, down to -pi..pi:
    /// the fewer count, and its length, which must be a value of the target type.
    static constexpr std::int64_t kFinalSteps = (edge(kExact + 1) - kPiUnits - 1) / kTurnUnits + 1;
    static_assert((edge(kExact + 1) + step(kExact + 1) - spacing(kExact + 1) - kPiUnits - 1) / kTurnUnits + 1 <=
                  kFinalSteps + 1);

    static constexpr bool holds(std::int64_t units) {
        return static_cast<std::int64_t>(static_cast<Real>(units)) == units;
    }
    static_assert(
        [] {
            for (int b = kExact + 1; b <= kHighest; ++b)
                if (!holds(edge(b)) || !holds(edge(b) + step(b)) || !holds((fewestSteps(b) + 1) * step(b)))
                    return false;
            return holds(kFinalSteps * kTurnUnits);
        }(),
        "every length the walk subtracts is a value of the type");

    struct Binade {
        Real edge = 0;    // 2^b, or the next value up where a step of R to 2^b would leave the binade
        Real step = 0;    // R
        Real upper = 0;   // edge + R: a count of steps in the binade one short leaves the walk here or above
        Real perStep = 0; // 1 / R, a little low, so that a count taken from it is never too high
        Real arrival = 0; // (fewest steps + 1) R, taken on arriving from above
        bool tie = false;
    };
    static constexpr std::array<Binade, kHighest + 1> kBinades = [] {
        std::array<Binade, kHighest + 1> binades{};
        for (int b = kExact + 1; b <= kHighest; ++b) {
            Binade& binade = binades[static_cast<std::size_t>(b)];
            binade.edge = fromUnits(edge(b));
            binade.step = fromUnits(step(b));
            binade.upper = fromUnits(edge(b) + step(b));
            binade.perStep = (1 / binade.step) * (1 - 8 * std::numeric_limits<Real>::epsilon());
            binade.arrival = fromUnits((fewestSteps(b) + 1) * step(b));
            binade.tie = isTie(b);
        }
        return binades;
    }();
    static constexpr Real kAboveHighest = fromUnits(lowerEdge(kHighest + 1));
    /// Above the binade with the tie.
    static constexpr Real kAboveTie = fromUnits(lowerEdge(kExact + 2));
    static constexpr Real kFinalLength = fromUnits(kFinalSteps * kTurnUnits);

    static int binadeOf(Real magnitude) {
        return static_cast<int>(std::bit_cast<Bits>(magnitude) >> (kDigits - 1)) - kBias;
    }

    static Real oneByOne(Real magnitude) {
        while (magnitude > kPi)
            magnitude -= kTurn;
        return magnitude;
    }

    /// The walk of a magnitude above pi, from binade kExact + 1 up.
    static Real walk(Real magnitude, int b) {
        // A start below the edge, or on an odd point of the binade with the tie, takes its first step as the loop
        // would; after a step, the walk stands on an even point.
        for (bool stepped = false;; stepped = true) {
            if (b <= kExact)
                return oneByOne(magnitude);
            const Binade& start = kBinades[static_cast<std::size_t>(b)];
            if ((stepped || !start.tie) && magnitude >= start.edge)
                break;
            magnitude -= kTurn;
            b = binadeOf(magnitude);
        }
        // In the binade where the walk starts: as many steps of R as keep it there.
        const Binade& start = kBinades[static_cast<std::size_t>(b)];
        const auto count = static_cast<std::int64_t>((magnitude - start.edge) * start.perStep);
        magnitude -= static_cast<Real>(count) * start.step;
        if (magnitude >= start.upper)
            magnitude -= start.step;
        // Each binade below: the larger count, less one step where that goes below it.
        for (--b; b > kExact; --b) {
            const Binade& binade = kBinades[static_cast<std::size_t>(b)];
            magnitude -= binade.arrival;
            if (magnitude < binade.edge)
                magnitude += binade.step;
        }
        // Exact steps from here.
        magnitude -= kFinalLength;
        if (magnitude > kPi)
            magnitude -= kTurn;
        return magnitude;
    }
};

} // namespace turn_wrap

template <typename Real>
Real wrapTurns(Real angle) {
    using Walk = turn_wrap::Walk<Real>;
    const Real magnitude = angle < 0 ? -angle : angle;
    if (!(magnitude > Walk::kPi))
        return angle;
    if (!(magnitude < Walk::kAboveHighest))
        return wrapTurnsOneByOne(angle);
    const int b = Walk::binadeOf(magnitude);
    const Real wrapped = b <= Walk::kExact ? Walk::oneByOne(magnitude) : Walk::walk(magnitude, b);
    // A step to exactly 0 gives +0 from either side.
    return angle < 0 ? 0 - wrapped : wrapped;
}

namespace turn_wrap {

/// The steps in binade `b` of four walks at once.
template <int b>
void stepWithin(__m128& magnitude) {
    constexpr auto binade = Walk<float>::kBinades[static_cast<std::size_t>(b)];
    const __m128 step = _mm_set1_ps(binade.step);
    const __m128 above = _mm_max_ps(_mm_sub_ps(magnitude, _mm_set1_ps(binade.edge)), _mm_setzero_ps());
    const __m128 count = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(above, _mm_set1_ps(binade.perStep))));
    magnitude = _mm_sub_ps(magnitude, _mm_mul_ps(count, step));
    magnitude = _mm_sub_ps(magnitude, _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(binade.upper)), step));
}

} // namespace turn_wrap

/// `wrapTurns` on each angle, four at a time where all four lie below 2048 in magnitude, and each either within
/// -pi..pi or beyond 16 (where the walk starts above the binade with the tie).
inline void wrapTurns(std::span<float> angles) {
    using Walk = turn_wrap::Walk<float>;
    using turn_wrap::stepWithin;
    // The same walk in four lanes at once. Every binade from the highest down takes its count of steps as a walk
    // that starts there would, and so does a walk arriving from the binade above: the count of the values that it
    // holds, (magnitude - edge) / R rounded down. Lanes still above the binade count none.
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 pi = _mm_set1_ps(Walk::kPi);
    const __m128 aboveTie = _mm_set1_ps(Walk::kAboveTie);
    const __m128 aboveHighest = _mm_set1_ps(Walk::kAboveHighest);
    std::size_t index = 0;
    for (; index + 4 <= angles.size(); index += 4) {
        const __m128 angle = _mm_loadu_ps(angles.data() + index);
        const __m128 sign = _mm_and_ps(angle, signBit);
        __m128 magnitude = _mm_andnot_ps(signBit, angle);
        const __m128 within = _mm_cmple_ps(magnitude, pi);
        const __m128 walked = _mm_and_ps(_mm_cmpge_ps(magnitude, aboveTie), _mm_cmplt_ps(magnitude, aboveHighest));
        if (_mm_movemask_ps(_mm_or_ps(within, walked)) != 0xf) {
            for (std::size_t lane = index; lane < index + 4; ++lane)
                angles[lane] = wrapTurns(angles[lane]);
            continue;
        }
        [&]<std::size_t... Above>(std::index_sequence<Above...>) {
            (stepWithin<Walk::kHighest - static_cast<int>(Above)>(magnitude), ...);
        }
        (std::make_index_sequence<Walk::kHighest - Walk::kExact>());
        magnitude = _mm_sub_ps(magnitude, _mm_set1_ps(Walk::kFinalLength));
        magnitude = _mm_sub_ps(magnitude, _mm_and_ps(_mm_cmpgt_ps(magnitude, pi), _mm_set1_ps(Walk::kTurn)));
        // The sign goes back on, but a step to exactly 0 gives +0 from either side.
        const __m128 wrapped = _mm_and_ps(_mm_cmpneq_ps(magnitude, _mm_setzero_ps()), _mm_xor_ps(magnitude, sign));
        _mm_storeu_ps(angles.data() + index, _mm_or_ps(_mm_and_ps(within, angle), _mm_andnot_ps(within, wrapped)));
    }
    for (; index < angles.size(); ++index)
        angles[index] = wrapTurns(angles[index]);
}

} // namespace Nimb::T7M
