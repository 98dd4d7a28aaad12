// The plate reverb with a shimmer: an octave shifter before the tank, or inside its feedback.
#pragma once

#include "effects-library/reverbs/plates/PlateReverb.h"

namespace Nimb::T7M {

class DattorroReverb final : public PlateReverb {
public:
    enum Parameter {
        kOctaveMix = kNetworkParameterCount,
        kOctaveMode,
        kOctaveFeedback,
        kModulationSpeed,
        kModulationAmount,
        kStereoWidth,
        kMix,
        kParameterCount,
    };

    DattorroReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kPlateGainCommand`: lowers the wet level to that of the other plates, for good.
    bool handleCommand(int code, const void* data, int size) override;

private:
    /// Four heads that run through a ring at twice the speed, each fading out as it nears the write position.
    class OctaveShifter {
    public:
        /// Silences the ring. Only a new length puts the heads back.
        void prepare(int length);
        float process(float input, float feedback);

    private:
        kvSampleBuffer samples;
        int position = 0;
        std::array<int, 4> heads{};
        float slope = 0.0f;
    };

    void prepare() override;

    OctaveShifter shifter;
    float outputGain = 1.0f;
};

} // namespace Nimb::T7M
