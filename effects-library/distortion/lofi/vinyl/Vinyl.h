// A compact record player: adds tracing distortion, and hiss, pops and crackle while the input sounds. Audio thread.
#pragma once

#include "effects-library/distortion/lofi/StereoFrames.h"
#include "effects-library/distortion/lofi/vinyl/SurfaceNoise.h"

namespace Nimb::T7M {

class Vinyl final : public T7Effect {
public:
    enum Parameter {
        kDrive,
        kFreq,
        kReso,
        kSaturation,
        kWide,
        kNoise,
        kDensity,
        kTone,
        kPops,
        kHold,
        kRelease,
        kParameterCount
    };

    Vinyl(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kTameTailCommand`: shortens a long hold and release, so that the noise soon ends.
    bool handleCommand(int code, const void* data, int size) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void followInput(Stereo input);
    Stereo nextNoise();

    ChamberlinFilter<Stereo> driveFilter;
    float driveCoefficient = 0.0f;
    float driveDamping = 0.0f;
    float driveGain = 0.0f;
    float hardness = 0.0f;
    Stereo drivePolarity = 1.0f;

    float openGateLevel = 0.0f;
    float gateLevel = 0.0f;
    int holdFrames = 0;
    int framesHeld = 0;
    float releaseFactor = 0.0f;

    PopGenerator pops;
    float popGain = 0.0f;
    ChamberlinFilter<float> hissFilter;
    float hissCoefficient = 0.0f;
    float crackleProbability = 0.0f;
    ClickScheduler clicks;
    ChamberlinFilter<Stereo> clickFilter;
    float clickCoefficient = 0.0f;
    float clickDamping = 0.0f;
    float brightestClickCoefficient = 0.0f;
    float clickSpread = 0.0f;
    bool settingChanged = false;
};

} // namespace Nimb::T7M
