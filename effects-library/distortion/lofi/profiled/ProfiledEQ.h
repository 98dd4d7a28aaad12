// Gives the signal the timbre of a device, from a gramophone to an earbud, to a depth that may drift. Audio thread.
#pragma once

#include "effects-library/distortion/lofi/Countdown.h"
#include "effects-library/distortion/lofi/StereoFrames.h"

#include <array>

namespace Nimb::T7M {

struct TimbreProfile;

class ProfiledEQ final : public T7Effect {
public:
    enum Parameter { kDepth, kVary, kProfile, kDepthOffset, kParameterCount };

    ProfiledEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// The filters that one profile has, in series.
    class FilterChain {
    public:
        /// A change of profile needs `loadNow`.
        void tune(const TimbreProfile& profile, float depth, float sampleRate, bool loadNow);
        Stereo process(Stereo input);

    private:
        std::array<kvBiquad, 8> filters;
        /// The high-passes come first. They fade out, where their cutoff would have to go too low.
        std::array<float, 2> highpassMixes{};
        std::size_t highpassCount = 0;
        std::size_t filterCount = 0;
        float outputGain = 1.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void loadRequestedProfile();
    void skipSilence();
    void moveDepth();
    void advanceSwitch();

    FilterChain chain;
    int requestedProfile = 0;
    int activeProfile = 0;
    /// A switch of profile happens while the output is dry.
    float dryMix = 0.0f;
    float dryMixStep = 0.0f;

    float depthSetting = 0.0f;
    float varyAmount = 0.0f;
    RampedValue depth;
    float glideCoefficient = 0.0f;
    Countdown glideTick;
    Countdown drift;
};

} // namespace Nimb::T7M
