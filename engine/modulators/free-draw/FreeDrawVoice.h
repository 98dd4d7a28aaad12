#pragma once

// A playhead on the free-draw curve. Audio thread, except where a member says otherwise.

#include "engine/modulators/free-draw/MvnFreedrawCurve.h"

namespace Mvn {

class MvnFreedrawCurve::FreeDrawVoice final : public VoiceOf<MvnFreedrawCurve, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void handleParameterChange(int index, float value) override;
    void reservedVoiceHook20() override;
    void setBypassed(bool bypassed) override;
    /// Does not hand the parameters over again: "Retrigger" at rest would stop the playback.
    void setSampleRate(float /*sampleRate*/) override { speedIsStale = true; }
    void setTempo(float /*bpm*/) override { speedIsStale = true; }
    void setTempoSync(bool /*on*/) override { speedIsStale = true; }
    void sourceHook() override;
    float getOutputValue(int index) const override;

    /// Moves to a fraction of the curve, and has the next tick do so again in case one is under way. Any thread.
    void requestJump(float fraction);

private:
    enum class LoopMode { Off, Playthrough, Forward, PingPong };

    bool loops() const { return loopMode == LoopMode::Forward || loopMode == LoopMode::PingPong; }
    void play();
    void stop();
    void triggerAsSettingsSay();
    void handleRetrigger(bool on);
    void setLoopMode(LoopMode mode);
    void setSlave(bool on);
    void updateSpeed();

    void advance();
    void reachEnd();
    void followPhase();
    void moveTo(float fraction);
    /// What a jump mode of the settings makes of `value`.
    float jumped(std::int64_t mode, float value) const;

    const Options& options = getModule().options;
    const DrawnCurve& curve = getModule().curve;

    /// In steps.
    Fendrel::Relaxed<double> position = 0.0;
    /// Negative on the way back.
    double stepsPerTick = 0.0;
    bool speedIsStale = false;
    LoopMode loopMode = LoopMode::Off;
    bool stopped = false;
    bool slave = false;

    Fendrel::Relaxed<float> requestedFraction = 0.0f;
    std::atomic<bool> jumpIsRequested{false};
};

} // namespace Mvn
