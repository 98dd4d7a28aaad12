/*
 * Runs modulator and carrier through matching banks of two-stage band-passes, four bands to a
 * group, and scales each carrier band by the envelope of its modulator band before summing.
 * setLayout must follow a reset, as no band is in use until then, and beginBlock must come before
 * the first step, or the alternating offset stays at zero.
 */
#include "effects-library/distortion/voices/VocoderBands.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/Levels.h"

#include <span>

namespace Nimb::T7M {

using Fendrel::Dsp::blend;

namespace {

/// The second stage is tuned a little lower, which flattens the top of the band.
constexpr float kSecondStageTuning = 0.95f;

} // namespace

// Each stage integrates its band and then its low output; the second takes its input from the damped difference
// between the first stage's band and its own.
inline void VocoderBands::BandPass::step(Quad input, Quad coefficient, float damping) {
    first.band += (input - first.band * damping - first.low) * coefficient;
    // Uses the band value just updated, not the previous one; with both taken from the old state
    // the loop would lose its stability.
    first.low += first.band * coefficient;
    const Quad lowered = kSecondStageTuning * coefficient;
    // Near its tuning the first stage gains 1 / damping, about 6.7 at 0.15. Here the input is
    // scaled by the damping, so this stage gains only about 1.
    second.band += ((first.band - second.band) * damping - second.low) * lowered;
    second.low += second.band * lowered;
}

// The filters keep their old state; a count of 0 makes the next setLayout clear each band it
// brings into use.
void VocoderBands::reset() {
    layout.count = 0;
    previousModulator = previousCarrier = 0.0f;
}

namespace {

/// `quad` with `value` in one lane.
Fendrel::Dsp::Quad withLane(Fendrel::Dsp::Quad quad, int lane, float value) {
    std::array<float, 4> lanes = quad.toArray();
    lanes[static_cast<std::size_t>(lane)] = value;
    return {lanes[0], lanes[1], lanes[2], lanes[3]};
}

} // namespace

void VocoderBands::clearBand(int band) {
    const int lane = band % kLanes;
    BandState& state = groups[static_cast<std::size_t>(band / kLanes)].state;
    for (BandPass* pass : {&state.carrier, &state.modulator}) {
        for (ChamberlinFilter<Quad>* filter : {&pass->first, &pass->second}) {
            filter->band = withLane(filter->band, lane, 0.0f);
            filter->low = withLane(filter->low, lane, 0.0f);
        }
    }
    state.envelope.low = withLane(state.envelope.low, lane, 0.0f);
}

void VocoderBands::setLayout(const Layout& newLayout) {
    // Needs the old count, so it precedes the assignment. Going from 8 to 10 bands clears 8 and 9,
    // while the first eight sound on undisturbed.
    for (int band = layout.count; band < newLayout.count; ++band)
        clearBand(band);
    layout = newLayout;

    constexpr float kHighestModulatorAngle = 6.0f;
    const auto framesPerStep = static_cast<float>(layout.framesPerStep);
    const float lowestStepAngle = layout.lowestAngle * framesPerStep;
    const auto gaps = static_cast<float>(layout.count - 1);
    // From 100 to 6400 Hz in 7 bands the ratio is 64^(1/6) = 2, so band 1 lies at 200 Hz; by equal
    // distances it lies at 1150 Hz. Both spacings share the end points.
    const float ratioPerBand = std::pow(layout.highestAngle / layout.lowestAngle, 1.0f / gaps);
    for (int index = 0; index < layout.count; ++index) {
        const auto band = static_cast<float>(index);
        const float byRatio = lowestStepAngle * std::pow(ratioPerBand, band);
        const float byDistance =
            lowestStepAngle + band * (layout.highestAngle - layout.lowestAngle) * framesPerStep / gaps;
        const float angle = blend(byRatio, byDistance, layout.linearWeight);
        const float modulatorAngle = std::min(kHighestModulatorAngle, angle * layout.formantRatio);
        BandGroup& group = groups[static_cast<std::size_t>(index / kLanes)];
        const int lane = index % kLanes;
        group.carrierCoefficient =
            withLane(group.carrierCoefficient, lane, chamberlinCoefficient(angle, layout.damping));
        group.modulatorCoefficient =
            withLane(group.modulatorCoefficient, lane, chamberlinCoefficient(modulatorAngle, layout.damping));
    }
}

void VocoderBands::beginBlock() {
    antiDenormal = kAntiDenormal;
}

float VocoderBands::step(float modulator, float carrier) {
    // Adding the previous input doubles the lowest frequencies and cancels those at half the step
    // rate.
    const float modulatorSum = modulator + previousModulator + antiDenormal;
    const float carrierSum = carrier + previousCarrier;
    previousModulator = modulator;
    previousCarrier = carrier;
    antiDenormal = -antiDenormal;

    // Neighbours are added with opposite signs: where they overlap, they are out of phase. The sum runs band by band.
    float sum = kAntiDenormal;
    const int usedGroups = (layout.count + kLanes - 1) / kLanes;
    for (int index = 0; index < usedGroups; ++index) {
        BandGroup& group = groups[static_cast<std::size_t>(index)];
        BandState& state = group.state;
        // Read before the modulator's filters step, so the envelope lags the carrier by one step.
        const Quad level = abs(state.modulator.output());
        const Quad coefficient = selectIfLess(state.envelope.low, level, Quad(layout.attack), Quad(layout.release));
        const Quad envelope = state.envelope.lowpass(level, coefficient);
        state.modulator.step(modulatorSum, group.modulatorCoefficient, layout.damping);
        state.carrier.step(carrierSum, group.carrierCoefficient, layout.damping);
        const std::array<float, 4> weighted = (state.carrier.output() * envelope).toArray();
        // With 10 bands the third group adds only two lanes. Three bands sum to w2 - w1 + w0, so
        // the last one stays positive.
        for (int lane = 0; lane < std::min(kLanes, layout.count - index * kLanes); ++lane)
            sum = weighted[static_cast<std::size_t>(lane)] - sum;
    }
    return sum;
}

} // namespace Nimb::T7M
