/*
 * Gives every bin of a frame its own gain: one that follows the bin's power, or zero where the bin
 * is out of the band or too far from a harmonic. The dissolve draw comes first, so new mutes count
 * in the same frame. Gains and mutes carry over between frames until a reset.
 */
#include "effects-library/pitch/spectral/SpectralOverlapFFT.h"

#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/Levels.h"

namespace Nimb::T7M {

void SpectralOverlapFFT::reset() {
    configure(kFrameSize, kOverlap);
    states.fill({});
    ratePhase = 0.0f;
    firstFrame = true;
}

void SpectralOverlapFFT::advanceDissolve() {
    ratePhase += settings.dissolveRate;
    // At a rate of 0.25 the phase passes 1 on the fifth frame from 0, then on every fourth, as the
    // excess is kept.
    if (ratePhase <= 1.0f)
        return;
    ratePhase -= 1.0f;
    for (BinState& state : states)
        state.dissolved = settings.dissolve > kvRandom::unipolar();
}

inline float SpectralOverlapFFT::followLevel(BinState& state, float power) const {
    float target = 1.0f;
    if (state.dissolved || power < settings.minLevel)
        target = kAntiDenormal;
    else if (power > settings.maxLevel)
        target = settings.maxLevel / power;
    // The first frame after a reset jumps to its target instead of fading there from 1.
    const float speed = firstFrame ? 1.0f : target > state.gain ? settings.attack : settings.release;
    return state.gain += (target - state.gain) * speed;
}

void SpectralOverlapFFT::processFrame(Bins bins) {
    advanceDissolve();
    HarmonicWalk harmonics(settings.root);
    for (std::size_t bin = 0; bin < states.size(); ++bin) {
        const auto place = static_cast<int>(2 * bin);
        // Out of the band the follower stands still, so a bin that returns resumes from its old
        // gain.
        float gain = settings.isInBand(place) ? followLevel(states[bin], std::norm(bins[bin])) : 0.0f;
        // The root itself is not among the harmonics, and the test gets stricter with the frequency.
        const auto frequency = static_cast<float>(place);
        if (settings.harmonizeOn && frequency * harmonics.distanceTo(frequency) > settings.harmonizeThreshold)
            gain = 0.0f;
        bins[bin] *= gain;
        // One below the true mirror image, which is part of the sound.
        bins[bins.size() - 1 - bin] *= gain;
    }
    firstFrame = false;
}

} // namespace Nimb::T7M
