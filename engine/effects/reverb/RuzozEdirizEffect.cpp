/*
 * Turns parameter positions from 0 to 1 into physical units and hands them to a reverb engine, of
 * which each voice owns one. The conversion functions serve both the voice, which sets the engine,
 * and the parameter texts, so the value on display is the value in use. Changes reach the engine
 * one parameter at a time, while the dry/wet amount is read anew for each block.
 */
#include "engine/effects/reverb/RuzozEdirizEffect.h"

#include "engine/base/music/TuningScale.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/reverb/ReverbEngine.h"

namespace Mvn {
namespace {

using Fendrel::formatDuration;
using Fendrel::formatFrequency;

/// "DecayTime" runs from 0.1 to 10 s.
constexpr float kDecaySpanSeconds = 9.9f;
constexpr float kShortestDecaySeconds = 0.1f;
/// "Damping" shortens the high band's decay down to a fifth of the middle's.
constexpr float kDampingSpan = 4.0f;
/// The low cut sweeps notes 0 to 64 (about 8 Hz to 330 Hz), the high cut notes 64 to 127 (about 330 Hz to 12.5 kHz).
constexpr float kLowCutNotes = 64.0f;
constexpr float kHiCutNotes = 63.0f;
constexpr float kLowestHiCutNote = 64.0f;

float preDelayMs(float position) {
    return position * ReverbEngine::kMaxPreDelayMs;
}

float decaySeconds(float position) {
    return position * kDecaySpanSeconds + kShortestDecaySeconds;
}

float lowCutHz(float position) {
    return Fendrel::defaultTuningScale().getFrequency(position * kLowCutNotes);
}

// Position 0 gives note 64, where the low cut's range ends, so the two cuts can meet but not
// cross.
float hiCutHz(float position) {
    return Fendrel::defaultTuningScale().getFrequency(position * kHiCutNotes + kLowestHiCutNote);
}

} // namespace

class RuzozEdirizEffect::Voice final : public VoiceOf<RuzozEdirizEffect> {
public:
    using VoiceOf::VoiceOf;

    // The exchange stores the new rate and compares the old one, so the engine is told only of a
    // real change.
    void prepare() override {
        // New settings leave the tail alone.
        if (std::exchange(preparedRate, getSampleRate()) != getSampleRate())
            engine.setSampleRate(getSampleRate());
    }

    void handleParameterChange(int index, float value) override {
        switch (index) {
        case kPreDelay:
            return engine.setPreDelay(preDelayMs(value));
        case kDensity:
            return engine.setDensity(value);
        case kSize:
            return engine.setDiffuserSize(value);
        case kDecayTime:
            return engine.setDecayTime(decaySeconds(value));
        case kDamping:
            // A ratio, not a time: 0 gives 1, 0.5 gives 1/3 and 1 gives 1/5 of the middle's decay.
            return engine.setHighRatio(1.0f / (value * kDampingSpan + 1.0f));
        case kLowCut:
            return engine.setLowCut(lowCutHz(value));
        case kHiCut:
            return engine.setHiCut(hiCutHz(value));
        }
    }

    void resetDsp() override { engine.clear(); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        engine.process(inputs, outputs, offset, count, getVoiceParameter(kDryWet));
        return true;
    }

private:
    ReverbEngine engine;
    // Starts at 0, which no real sample rate equals, so the first `prepare` sets the engine's
    // rate.
    float preparedRate = 0.0f;
};

RuzozEdirizEffect::RuzozEdirizEffect(const ModuleContext& context) : MvnEffect(context) {
    addTransportSettings();
    // The entries stand in the order of the header's enum, since `handleParameterChange` tells
    // them apart by index.
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "PreDelay",
         .defaultValue = 0.5f,
         .text = [](float value) { return formatDuration(preDelayMs(value) * 0.001f); }},
        {.name = "Density", .defaultValue = 0.5f},
        {.name = "Size", .defaultValue = 0.5f},
        {.name = "DecayTime",
         .defaultValue = 0.5f,
         .text = [](float value) { return formatDuration(decaySeconds(value)); }},
        {.name = "Damping", .defaultValue = 0.5f},
        {.name = "LowCut", .defaultValue = 0.5f, .text = [](float value) { return formatFrequency(lowCutHz(value)); }},
        {.name = "HiCut", .defaultValue = 0.5f, .text = [](float value) { return formatFrequency(hiCutHz(value)); }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> RuzozEdirizEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
