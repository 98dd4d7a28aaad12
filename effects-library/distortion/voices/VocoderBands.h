// The analogue-style vocoder: a bank of band-passes, in which the modulator's level sets the carrier's.
#pragma once

#include "effects-library/blocks/filters/ChamberlinFilter.h"

#include <array>

namespace Nimb::T7M {

class VocoderBands {
public:
    static constexpr int kMostBands = 24;

    struct Layout {
        /// 2 to `kMostBands`.
        int count = 4;
        /// In radians per sample.
        float lowestAngle = 0.0f;
        float highestAngle = 0.0f;
        /// The bands step once in this many samples.
        int framesPerStep = 1;
        /// 0 spaces the bands by equal ratios, 1 by equal distances.
        float linearWeight = 0.0f;
        float damping = 1.0f;
        /// The modulator's bands against the carrier's.
        float formantRatio = 1.0f;
        float attack = 0.0f;
        float release = 0.0f;
    };

    /// Leaves no band in use until the next `setLayout`.
    void reset();
    /// Bands that come into use start from silence.
    void setLayout(const Layout& newLayout);
    void clearBand(int band);

    void beginBlock();
    float step(float modulator, float carrier);

private:
    using Quad = Fendrel::Dsp::Quad;
    static constexpr int kLanes = 4;
    static constexpr int kGroups = kMostBands / kLanes;
    static_assert(kMostBands % kLanes == 0, "every band needs a lane");

    struct BandPass {
        void step(Quad input, Quad coefficient, float damping);
        Quad output() const { return second.band; }

        ChamberlinFilter<Quad> first;
        ChamberlinFilter<Quad> second;
    };
    struct BandState {
        BandPass carrier;
        BandPass modulator;
        OnePoleState<Quad> envelope;
    };
    /// Four neighbouring bands, one in each lane. Each lane computes what a band would alone; the lanes beyond the
    /// bands in use run along unheard, and are cleared when they come into use.
    struct BandGroup {
        Quad carrierCoefficient = 0.0f;
        Quad modulatorCoefficient = 0.0f;
        BandState state;
    };

    Layout layout;
    std::array<BandGroup, kGroups> groups;
    float previousModulator = 0.0f;
    float previousCarrier = 0.0f;
    /// Alternates in sign, since a constant would not get through the band-passes.
    float antiDenormal = 0.0f;
};

} // namespace Nimb::T7M
