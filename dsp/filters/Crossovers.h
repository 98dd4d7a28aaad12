// Filters that split a stereo signal into two, three or four bands. Each belongs to one thread.
//
// All have the same shape: `setPoint` moves one crossover point, counted from the lowest, to a share of the sample
// rate; `split` gives the bands of one frame, lowest first.
#pragma once

#include "dsp/filters/ButterFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Fendrel::Dsp {

/// Each band passes twice through a section with a Q of 0.5. Both are 12 dB down at the point, so their sum dips by 6.
class TwoBandSplitter {
public:
    /// How the prewarping is worked out: 0 by a cubic, 1 by a quartic, anything else exactly.
    using Precision = std::int64_t;

    void setPoint(int /*point*/, float cutoffRatio, Precision precision) {
        const float ratio = clampTo(cutoffRatio, kMinCutoffRatio, kMaxCutoffRatio);
        const float angle = static_cast<float>(std::numbers::pi * ratio);
        const float warp = angleOverTangent(ratio, angle, precision);
        const float angleSquared = angle * angle;
        const float warpSquared = warp * warp;
        const float cross = 2.0f * warp * angle;
        const float sum = angleSquared + warpSquared + cross;
        const float a1 = (2.0f * angleSquared - 2.0f * warpSquared) / sum;
        const float a2 = (angleSquared + warpSquared - cross) / sum;
        const float lowGain = angleSquared / sum;
        const float highGain = warpSquared / sum;
        lowPass = {lowGain, 2.0f * lowGain, lowGain, a1, a2};
        highPass = {highGain, -2.0f * highGain, highGain, a1, a2};
    }

    void reset() { input = firstLow = firstHigh = low = high = {}; }
    bool isFinite() const {
        return std::ranges::all_of(std::array{input, firstLow, firstHigh, low, high}, &History::isFinite);
    }

    std::array<Stereo, 2> split(Stereo frame) {
        const Stereo lowOnce = lowPass.apply(frame, input, firstLow);
        const Stereo highOnce = highPass.apply(frame, input, firstHigh);
        const Stereo lowTwice = lowPass.apply(lowOnce, firstLow, low);
        const Stereo highTwice = highPass.apply(highOnce, firstHigh, high);
        input.push(frame);
        firstLow.push(lowOnce);
        firstHigh.push(highOnce);
        low.push(lowTwice);
        high.push(highTwice);
        return {lowTwice, highTwice};
    }

private:
    /// Below this, rounding the coefficients puts the double pole on or outside the unit circle for some ratios (up to
    /// 7.77e-5 with the quartic, 7.53e-5 exactly and 5.5e-5 with the cubic), so that the bands ring on or grow.
    static constexpr float kMinCutoffRatio = 0.000078f;

    /// The last two frames of a signal. In direct form I one section's output history is the next one's input history.
    struct History {
        Stereo last{};
        Stereo beforeLast{};

        void push(Stereo now) {
            beforeLast = last;
            last = now;
        }
        bool isFinite() const { return Dsp::isFinite(last) && Dsp::isFinite(beforeLast); }
    };

    struct Section {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

        Stereo apply(Stereo now, const History& in, const History& out) const {
            return b0 * now + b1 * in.last + b2 * in.beforeLast - a1 * out.last - a2 * out.beforeLast;
        }
    };

    /// angle / tan(angle), where angle is pi * ratio; the polynomials stand in for it over ratios up to 0.5.
    static float angleOverTangent(float ratio, float angle, Precision precision) {
        if (precision == 0)
            return 1.0f - ratio * (0.057052f + ratio * (2.5249f + ratio * 2.7219f));
        if (precision == 1)
            return 1.0f + ratio * (0.0268275f + ratio * (-3.70625f + ratio * (2.01731f - 5.42423f * ratio)));
        return static_cast<float>(std::numbers::pi * ratio / std::tan(angle));
    }

    Section lowPass;
    Section highPass;
    History input, firstLow, firstHigh, low, high;
};

/// Fourth-order Linkwitz-Riley filters. The bands sum to an allpass.
class ThreeBandSplitter {
public:
    void setPoint(int point, float cutoffRatio, bool approximate) {
        if (point == 0) {
            lowPoint.tune(cutoffRatio, approximate);
        } else {
            highPoint.tune(cutoffRatio, approximate);
            compensation.tune(cutoffRatio, approximate);
        }
    }

    void reset() {
        for (Pair* pair : {&lowPoint, &highPoint, &compensation}) {
            pair->lowPass.reset();
            pair->highPass.reset();
        }
    }
    bool isFinite() const {
        return std::ranges::all_of(std::array{&lowPoint, &highPoint, &compensation}, [](const Pair* pair) {
            return pair->lowPass.isFinite() && pair->highPass.isFinite();
        });
    }

    std::array<Stereo, 3> split(Stereo frame) {
        const auto [low, rest] = lowPoint.split(frame);
        const auto [mid, high] = highPoint.split(rest);
        const auto [lowBelow, lowAbove] = compensation.split(low);
        return {lowAbove + lowBelow, mid, high};
    }

private:
    using Filter = ButterFilter<Stereo, 2>;

    struct Pair {
        Filter lowPass;
        Filter highPass;

        void tune(float cutoffRatio, bool approximate) {
            const auto design = approximate ? Filter::computeSectionFast : Filter::computeSection;
            lowPass.setSection(design(false, cutoffRatio, 0.0f));
            highPass.setSection(design(true, cutoffRatio, 0.0f));
        }

        std::array<Stereo, 2> split(Stereo frame) { return {lowPass.process(frame), highPass.process(frame)}; }
    };

    Pair lowPoint;
    Pair highPoint;
    /// Gives the low band the phase shift that the high point gives the other two.
    Pair compensation;
};

/// A tree of three two-band splitters, the middle one first. Nothing aligns the phases of its halves.
class FourBandSplitter {
public:
    void setPoint(int point, float cutoffRatio, TwoBandSplitter::Precision precision) {
        clampedEntry(points, point).setPoint(0, cutoffRatio, precision);
    }

    void reset() {
        for (TwoBandSplitter& point : points) {
            point.reset();
        }
    }
    bool isFinite() const { return std::ranges::all_of(points, &TwoBandSplitter::isFinite); }

    std::array<Stereo, 4> split(Stereo frame) {
        const auto [lowHalf, highHalf] = points[1].split(frame);
        const auto [low, lowMid] = points[0].split(lowHalf);
        const auto [highMid, high] = points[2].split(highHalf);
        return {low, lowMid, highMid, high};
    }

private:
    std::array<TwoBandSplitter, 3> points;
};

} // namespace Fendrel::Dsp
