// Thickens a voice with up to eight detuned and delayed copies, spread across the stereo field.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/shifters/DoublerVoice.h"

#include <array>

namespace Nimb::T7M {

class VocalDoubler final : public T7Effect {
public:
    enum Parameter { kVoices, kPitch, kPitchSpeed, kTiming, kSpread, kLeadVolume, kDoublerVolume, kParameterCount };

    VocalDoubler(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void setVoiceCount(std::size_t count);
    void layOutVoices();

    DoublerSource source;
    std::array<DoublerVoice, 8> voices{};
    /// The chosen voices, and those beyond them that are still fading out.
    std::size_t activeCount = 0;
    GlidingPan leadPan;
    RampedValue leadGain;
    RampedValue doublerGain;
};

} // namespace Nimb::T7M
