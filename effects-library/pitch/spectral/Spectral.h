// A spectral gate and texture effect: it mutes bins by frequency, by level, at random, or by their distance from the
// harmonics of a note, and can scatter the two channels' phases. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/spectral/SpectralOverlapFFT.h"

#include <cmath>

namespace Nimb::T7M {

/// How far a dissolve cycle of `beatsPerCycle` has run at a song position, from 0 to 1. The position is taken in single
/// precision, like the cycle.
inline float cyclePhaseAt(double beats, float beatsPerCycle) {
    return std::fmod(static_cast<float>(beats), beatsPerCycle) / beatsPerCycle;
}

class Spectral final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kMinFreq,
        kMaxFreq,
        kMinLevel,
        kMaxLevel,
        kAttack,
        kRelease,
        kDissolve,
        kSync,
        kRate,
        kStereo,
        kStereoLowest,
        kMix,
        kGain,
        kHarmonize,
        kHarmonizeOn,
        kParameterCount
    };

    Spectral(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    /// A note-on sets the root of the harmonize filter.
    bool handleMidiMessage(const std::uint8_t* bytes) override;
    /// `kLatencyQuery`: the latency in frames, as an int.
    kvData getData(int code) override;

    /// The root in hertz that a note-on of `note` gives the harmonize filter.
    static float rootOfNote(int note);
    /// The largest product of a bin's place and its distance to the nearest harmonic that Harmonize lets through.
    static float harmonizeThresholdFor(float value);

private:
    static constexpr int kFrameSize = SpectralOverlapFFT::kFrameSize;

    struct Channel {
        explicit Channel(const SpectralSettings& settings) : wet(settings) {}
        float process(float input, float dryGain, float wetGain);

        SpectralOverlapFFT wet;
        Ring dry;
        std::array<float, kFrameSize> randomPhases{};
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float placeOf(float frequencyHz) const { return frequencyHz * (2 * kFrameSize) * inverseSampleRate; }
    int placeOfSetting(float value) const;

    SpectralSettings settings;
    Channel left{settings};
    Channel right{settings};
    bool sync = false;
    float beatsPerCycle = 1.0f;
    float rootHz = 220.0f;
    RampedValue mix;
    RampedValue gain;
};

} // namespace Nimb::T7M
