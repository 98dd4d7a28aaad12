// State-variable coefficients that follow a smoothed cutoff and resonance. They belong to the thread that renders.
#pragma once

#include "dsp/filters/SvfCoefficients.h"
#include "dsp/smoothing/Dezipper.h"

#include <algorithm>

namespace Fendrel::Dsp {

template <int Oversampling>
class GlidingSvfCoefficients {
public:
    /// Both step once a frame. The cutoff is a share of the frame rate, not of the oversampled one.
    Dezipper cutoffSmoother;
    Dezipper rezSmoother;

    /// `highestCutoff` is a share of the oversampled rate.
    GlidingSvfCoefficients(bool useApproximation, float highestCutoff)
        : approximate(useApproximation), cutoffLimit(highestCutoff * Oversampling) {
        update();
    }

    /// The coefficients change only where the new limit moves the cutoff that they are worked out from.
    void setHighestCutoff(float highestCutoff) {
        const float cutoff = cutoffSmoother.getCurrent(), limit = highestCutoff * Oversampling;
        const bool moves = std::min(cutoff, limit) != std::min(cutoff, cutoffLimit);
        cutoffLimit = limit;
        if (moves)
            update();
    }

    /// Works the coefficients out from where the smoothers are now.
    void update() {
        const float cutoff = cutoffSmoother.getCurrent(), resonance = rezSmoother.getCurrent();
        coefficients = approximate ? compute<true>(cutoff, resonance) : compute<false>(cutoff, resonance);
    }

    void snap() {
        cutoffSmoother.snap();
        rezSmoother.snap();
        update();
    }

    bool isApproximate() const { return approximate; }

    bool isSettled() const { return cutoffSmoother.isSettled() && rezSmoother.isSettled(); }

    /// Where a glide has ended, these are still those of its last frame.
    const SvfCoefficients& get() const { return coefficients; }

    /// Runs a block during a glide: `render` is handed a function that gives the coefficients of each next frame.
    template <typename Render>
    void glide(Render render) {
        if (approximate)
            render([this] { return next<true>(); });
        else
            render([this] { return next<false>(); });
        cutoffSmoother.settle();
        rezSmoother.settle();
    }

private:
    template <bool Approximate>
    SvfCoefficients compute(float cutoff, float resonance) const {
        return SvfCoefficients::compute<Oversampling, Approximate>(std::min(cutoff, cutoffLimit), resonance);
    }

    template <bool Approximate>
    SvfCoefficients next() {
        return coefficients = compute<Approximate>(cutoffSmoother.next(), rezSmoother.next());
    }

    bool approximate = true;
    float cutoffLimit = 0.0f;
    SvfCoefficients coefficients;
};

} // namespace Fendrel::Dsp
