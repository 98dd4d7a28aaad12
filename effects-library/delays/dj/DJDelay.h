// A performance effect for live mixing: seventeen kinds of echo, stutter and loop roll, all in time with the song.
// DJDelay.cpp turns the controls into gains and times; DJDelayRendering.cpp makes the sound from those.
#pragma once

#include "effects-library/delays/dj/DJFilter.h"
#include "effects-library/delays/dj/DJModes.h"
#include "effects-library/delays/dj/EchoEngines.h"
#include "effects-library/delays/dj/RepeatEngines.h"
#include "effects-library/dynamics/Compressor.h"

namespace Nimb::T7M {

class DJDelay final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter { kMode, kOn, kDepth, kParam1, kParam2, kFilterPosition, kFilterResonance, kFader, kParameterCount };

    DJDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void hostChanged(int flags, double value) override;
    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    static constexpr int kNoCountdown = -1;

    /// Where the player stands between switching on and hearing the effect.
    struct Performance {
        /// The trigger modes: waiting for the fader to come down, and then to go up again.
        bool armed = false;
        bool triggered = false;
        /// For the beat grid.
        bool waiting = false;
        bool engaged = false;
    };

    struct RepeatEngines {
        DJ::PatternEngine pattern;
        DJ::PitchStepEngine pitchStep;
        DJ::SpeedUpEngine speedUp;
        DJ::RollEngine roll;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void requestMode(DJ::Mode newMode);
    void showControlsOf(DJ::Mode shownMode);
    void switchMode();
    void applyOn(bool on);
    void applyFader(float value);
    void applyParam1(float value);
    void applyParam2(float value);

    void startOrWait();
    void start();
    void disengage();
    void startRoll();
    DJ::Capture capture() const;
    int loopMarginFrames() const;
    int runOnFrames() const;
    int speedUpRunOnFrames() const;

    const DJ::ModeTraits& traits() const { return DJ::traitsOf(mode); }
    float depth() const;
    void applyDepth();
    void setStandbyGains();
    void setEchoOutGains();
    void setTriggerEchoGains();
    void setTimeSweepGains();
    void setSpiralGains();
    void setHelixGains(float previousDry, float previousWet);
    void setRepeatGains();
    void updateInputGain();
    void updateTiming();
    void updateRepeatSettings();
    void updateFilters();
    void setHighpass(float frequencyHz, bool atOnce);

    void beginMixRamps();
    void renderMode(const StereoBlock& block);
    /// Writes the dry part to the block, and the wet one that `renderFrame` gives to the scratch buffers.
    template <typename RenderFrame>
    void render(const StereoBlock& block, RenderFrame renderFrame);
    float blockBeat() const;
    void followGrid(float beat);
    void stepTimeSweep(float beat);
    void stepHelixFade();
    bool repeatsAreHeard() const { return state.engaged || wetGain.current > 0.0f; }
    /// Counts off a frame of the recording that runs on beyond a capture. False once that is over.
    bool takeOverrunFrame();
    Stereo throughHighpass(Stereo input);

    Stereo echoFrame(Stereo input);
    Stereo spiralFrame(Stereo input);
    Stereo highpassEchoFrame(Stereo input);
    Stereo helixFrame(Stereo input);
    Stereo patternFrame(Stereo input);
    Stereo pitchStepFrame(Stereo input);
    Stereo speedUpFrame(Stereo input);
    Stereo rollFrame(Stereo input);

    DJ::Mode mode = DJ::Mode::echo;
    /// It takes over at the start of the next block.
    DJ::Mode requestedMode = DJ::Mode::echo;
    Performance state;
    DJ::GridStart gridStart;
    double gridBeats = 1.0;

    RampedValue inputGain;
    RampedValue recordGain;
    RampedValue feedbackGain;
    RampedValue wetGain;
    RampedValue dryGain;
    DJLine line;

    int echoFrames = 1;
    DJ::CrossfadingTap tap;
    Compressor compressor;
    /// On the input of Spiral, and in the feedback of TR-HPEcho.
    kvBiquad highpass;
    DJ::HighpassSweep highpassSweep;
    DJ::SpiralLoop spiral;

    DJ::TimeSweep sweep;
    double sweepCeilingBeats = 0.0;
    float sweepSpeed = 0.0f;
    float feedbackAfterSweep = 0.0f;
    bool sweepEnded = false;

    DJ::GlidingTap helixTap;
    bool helixFading = false;
    /// Param2 has moved the time away from the division of Param1.
    bool helixTimeWasSet = false;

    DJ::RepeatSettings repeats;
    RepeatEngines engines;
    double loopBeatsAtStart = 0.0;
    int recordCountdown = kNoCountdown;
    bool dryFollowsRepeats = false;

    DJFilter sweepFilter;
    kvSampleBuffer wetLeft;
    kvSampleBuffer wetRight;
};

} // namespace Nimb::T7M
