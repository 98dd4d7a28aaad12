#pragma once

// What all LFOs share: a rate that is free or follows the tempo, and outputs that run from "Min" to "Max".

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

/// These have the same place in every LFO.
struct LfoParameters {
    enum : int { kMin = MvnModulator::kFirstModulatorParameter + 1, kMax, kSpeed, kSpeedMultiplier, kNumLfoParameters };
};

/// The settings that give "Speed" its range.
struct LfoRate {
    float minHz = 0.1f;
    float maxHz = 20.0f;

    void describe(SettingsTable& table);
    float speedHz(const MvnPlugin& lfo, float speed) const;
    /// The division's name, or the free rate times `multiplier`.
    std::string speedText(const MvnPlugin& lfo, float speed, float multiplier = 1.0f) const;
};

class LfoVoice : public ModulatorVoice, protected LfoParameters {
public:
    /// `lfoRate` belongs to the module's settings.
    LfoVoice(MvnModulator& lfo, const LfoRate& lfoRate) : ModulatorVoice(lfo), rate(lfoRate) {}

    void handleParameterChange(int index, float value) override;
    void reservedVoiceHook20() override { updateRate(); }
    void setTempo(float /*bpm*/) override { updateRate(); }
    void setTempoSync(bool /*on*/) override { updateRate(); }

protected:
    /// The rate in hertz, and the seconds of one control tick.
    virtual void setRate(float hz, float secondsPerTick) = 0;
    /// Stores the outputs, so that other threads read finished values.
    virtual void publishOutputs() = 0;

    /// Maps 0..1 to "Min".."Max".
    float inOutputRange(float value) const { return min + (max - min) * value; }
    /// The frames of a tick times the sample period.
    float getSecondsPerTick() const;

private:
    void updateRate();

    const LfoRate& rate;
    float min = 0.0f;
    float max = 1.0f;
};

} // namespace Mvn
