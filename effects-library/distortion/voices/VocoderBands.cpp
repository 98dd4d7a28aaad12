#include "effects-library/distortion/voices/VocoderBands.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/Levels.h"

#include <span>

namespace Nimb::T7M {

using Fendrel::Dsp::blend;

// The second stage is tuned a little lower, which flattens the top of the band.
inline void VocoderBands::BandPass::step(float input, float coefficient, float damping) {
    first.step(input, coefficient, damping);
    second.step(first.band * damping, 0.95f * coefficient, damping);
}

void VocoderBands::reset() {
    layout.count = 0;
    previousModulator = previousCarrier = 0.0f;
}

void VocoderBands::setLayout(const Layout& newLayout) {
    for (int band = layout.count; band < newLayout.count; ++band)
        clearBand(band);
    layout = newLayout;

    constexpr float kHighestModulatorAngle = 6.0f;
    for (int index = 0; index < layout.count; ++index) {
        const float position = static_cast<float>(index) / static_cast<float>(layout.count - 1);
        const float byRatio = layout.lowestAngle * std::pow(layout.highestAngle / layout.lowestAngle, position);
        const float byDistance = blend(layout.lowestAngle, layout.highestAngle, position);
        const float angle = blend(byRatio, byDistance, layout.linearWeight);
        const float modulatorAngle = std::min(kHighestModulatorAngle, angle * layout.formantRatio);
        bands[index].carrierCoefficient = chamberlinCoefficient(angle, layout.damping);
        bands[index].modulatorCoefficient = chamberlinCoefficient(modulatorAngle, layout.damping);
    }
}

void VocoderBands::beginBlock() {
    antiDenormal = kAntiDenormal;
}

float VocoderBands::step(float modulator, float carrier) {
    const float modulatorSum = modulator + previousModulator + antiDenormal;
    const float carrierSum = carrier + previousCarrier;
    previousModulator = modulator;
    previousCarrier = carrier;
    antiDenormal = -antiDenormal;

    // Neighbours are added with opposite signs: where they overlap, they are out of phase.
    float sum = kAntiDenormal;
    for (Band& band : std::span(bands).first(static_cast<std::size_t>(layout.count))) {
        BandState& state = band.state;
        const float level = std::abs(state.modulator.output());
        const float envelope =
            state.envelope.lowpass(level, state.envelope.low < level ? layout.attack : layout.release);
        state.modulator.step(modulatorSum, band.modulatorCoefficient, layout.damping);
        state.carrier.step(carrierSum, band.carrierCoefficient, layout.damping);
        sum = state.carrier.output() * envelope - sum;
    }
    return sum;
}

} // namespace Nimb::T7M
