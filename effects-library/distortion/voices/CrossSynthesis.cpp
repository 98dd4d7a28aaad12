/*
 * Imposes the modulator's spectral envelope on the carrier by linear prediction, in two
 * overlapping frames. step() feeds both through exchange(), which stores the new samples and
 * returns what the frame synthesised on its last round, so the output is one frame late. reset()
 * sets the frames half a length apart, which the shared window relies on.
 */
#include "effects-library/distortion/voices/CrossSynthesis.h"

#include "dsp/maths/Shapers.h"

#include <utility>

namespace Nimb::T7M {
namespace {

/// A formant ratio this near 1 reads the modulator as it stands.
constexpr float kUnshiftedBelow = 0.999f;
constexpr float kUnshiftedAbove = 1.001f;
/// A Hann window one position longer than the frame, without its first zero: 2 pi / 721.
constexpr float kWindowStep = 0.008714543f;

} // namespace

CrossSynthesis::CrossSynthesis() {
    for (int slot = 0; slot < kFrameLength; ++slot)
        window[slot] = 0.5f - 0.5f * std::cos(static_cast<float>(slot + 1) * kWindowStep);
    // The filter gets these addresses once; synthesiseFrame() then only rewrites the values behind
    // them, so both members must stay in place.
    filter.configure(reflections.data(), kOrder, &filterGain, 1);
}

void CrossSynthesis::reset() {
    frames.fill({});
    frames[1].position = kFrameLength / 2;
}

void CrossSynthesis::clearSlot(int slot) {
    for (Frame& frame : frames)
        frame.modulator[slot] = frame.carrier[slot] = 0.0f;
}

float CrossSynthesis::step(float modulator, float carrier) {
    // Read before exchange() advances the position. The second frame takes the complement, so the
    // weights add up to 1.
    const float weight = window[frames[0].position];
    const float first = exchange(frames[0], weight * modulator, carrier);
    const float second = exchange(frames[1], (1.0f - weight) * modulator, carrier);
    return Fendrel::Dsp::blend(second, first, weight);
}

float CrossSynthesis::exchange(Frame& frame, float windowedModulator, float carrier) {
    const float synthesised = std::exchange(frame.carrier[frame.position], carrier);
    frame.modulator[frame.position] = windowedModulator;
    if (++frame.position == kFrameLength) {
        synthesiseFrame(frame);
        frame.position = 0;
    }
    return synthesised;
}

std::span<const float> CrossSynthesis::stretch(const Frame& frame) {
    // A ratio of 2 reads in half steps and gives about twice the samples; the ratio must be above
    // 0. A full buffer ends the reading early.
    const float increment = 1.0f / formantRatio;
    std::size_t length = 0;
    float fraction = 0.0f;
    for (int slot = 0; slot < kFrameLength - 1 && length < stretched.size();) {
        stretched[length++] = Fendrel::Dsp::blend(frame.modulator[slot], frame.modulator[slot + 1], fraction);
        for (fraction += increment; fraction > 1.0f; fraction -= 1.0f)
            ++slot;
    }
    return std::span(stretched).first(length);
}

void CrossSynthesis::synthesiseFrame(Frame& frame) {
    const bool shifted = formantRatio < kUnshiftedBelow || formantRatio > kUnshiftedAbove;
    const std::span<const float> modulator = shifted ? stretch(frame) : frame.modulator;
    // The analysis of a silent frame ends early, and leaves the later coefficients alone.
    reflections.fill(0.0f);
    filterGain = kvLpc::reflectionFromSignal(reflections, modulator) * (shifted ? level / formantRatio : level);
    // Both frames share this filter, so neither may start from the other's state.
    filter.clear();
    filter.process(frame.carrier.data(), kFrameLength);
}

} // namespace Nimb::T7M
