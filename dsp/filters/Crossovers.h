// Filters that split a stereo signal into two, three or four bands. Each belongs to one thread.
//
// All have the same shape: `setPoint` moves one crossover point, counted from the lowest, to a share of the sample
// rate; `split` gives the bands of one frame, lowest first.
#pragma once

#include "dsp/filters/ButterFilter.h"

#include <algorithm>
#include <cstdint>

namespace Fendrel::Dsp {

/// Each band passes twice through a section with a Q of 0.5. Both are 12 dB down at the point, so their sum dips by 6.
class TwoBandSplitter {
public:
    /// How the prewarping is worked out: 0 by a cubic, 1 by a quartic, anything else exactly.
    using Precision = std::int64_t;

    void setPoint(int /*point*/, float cutoffRatio, Precision precision) {
        const double ratio = clampTo(cutoffRatio, kMinCutoffRatio, kMaxCutoffRatio);
        const double warped = prewarp(ratio, precision);
        const double scale = 1.0 / ((1.0 + warped) * (1.0 + warped));
        lowGain = static_cast<float>(warped * warped * scale);
        highGain = static_cast<float>(scale);
        a1 = static_cast<float>(2.0 * (warped * warped - 1.0) * scale);
        a2 = static_cast<float>((1.0 - warped) * (1.0 - warped) * scale);
    }

    void reset() { input = firstLow = firstHigh = low = high = {}; }
    bool isFinite() const {
        return std::ranges::all_of(std::array{input, firstLow, firstHigh, low, high}, &History::isFinite);
    }

    std::array<Stereo, 2> split(Stereo frame) {
        const Stereo lowOnce = feedBack(lowGain * input.sum(frame), firstLow);
        const Stereo highOnce = feedBack(highGain * input.difference(frame), firstHigh);
        const Stereo lowTwice = feedBack(lowGain * firstLow.sum(lowOnce), low);
        const Stereo highTwice = feedBack(highGain * firstHigh.difference(highOnce), high);
        input.push(frame);
        firstLow.push(lowOnce);
        firstHigh.push(highOnce);
        low.push(lowTwice);
        high.push(highTwice);
        return {lowTwice, highTwice};
    }

private:
    /// Any lower, and rounding the coefficients could move the double pole out of the unit circle.
    static constexpr float kMinCutoffRatio = 0.0001f;

    /// The last two frames of a signal. In direct form I one section's output history is the next one's input history.
    struct History {
        Stereo last{};
        Stereo beforeLast{};

        // The zeros of the low-pass and of the high-pass.
        Stereo sum(Stereo now) const { return now + (last + last) + beforeLast; }
        Stereo difference(Stereo now) const { return now - (last + last) + beforeLast; }

        void push(Stereo now) {
            beforeLast = last;
            last = now;
        }
        bool isFinite() const { return Dsp::isFinite(last) && Dsp::isFinite(beforeLast); }
    };

    /// tan(pi * ratio). The polynomials stand in for angle / tan(angle).
    static double prewarp(double ratio, Precision precision) {
        const double angle = std::numbers::pi * ratio;
        if (precision == 0) {
            return angle / (1.0 - ratio * (0.057052 + ratio * (2.5249 + ratio * 2.7219)));
        }
        if (precision == 1) {
            return angle / (1.0 + ratio * (0.0268275 + ratio * (-3.70625 + ratio * (2.01731 - 5.42423 * ratio))));
        }
        return std::tan(angle);
    }

    Stereo feedBack(Stereo forward, const History& output) const {
        return forward - a2 * output.beforeLast - a1 * output.last;
    }

    float lowGain = 0.0f;
    float highGain = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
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
