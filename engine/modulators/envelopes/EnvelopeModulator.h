#pragma once

// What the envelopes share: their times, their outputs, and what starts and releases them. With a voice for each note
// an envelope follows its note. With one voice it follows "Retrigger" or, if the settings say so, the keyboard.

#include "engine/modulators/common/CurveModulator.h"

namespace Mvn {

/// The span of a time parameter, which runs along a cube.
struct EnvelopeTimeRange {
    float minMs = 0.0f;
    float maxMs = 0.0f;

    /// Reads or writes "min<stage>Time" and "max<stage>Time".
    void describe(SettingsTable& table, const std::string& stage);
    float msAt(float value) const { return value * value * value * (maxMs - minMs) + minMs; }
    /// What the generator counts its steps from.
    float secondsAt(float value) const { return msAt(value) * 0.001f; }
    /// What the text and the curve show: the quotient, which the product above can miss by a bit, and so show 1.25 ms
    /// as "1.3 ms".
    float shownSecondsAt(float value) const { return msAt(value) / 1000.0f; }
    float valueAtMs(float timeMs) const;
};

class EnvelopeModulator : public CurveModulator {
public:
    enum : int { kEnvelopeOutput, kStageOutput, kInvertedOutput, kNumEnvelopeOutputs };

    int defaultProcessingLevel() const override { return kPerVoiceLevel; }
    bool isEnvelope() const override { return true; }
    int getNumModulationOutputs() const override { return kNumEnvelopeOutputs; }
    std::string getDefaultOutputName(int output) const override;
    std::string getWaveformName(int /*index*/) const override { return getProgramName(); }

    void processMidiMessage(const std::uint8_t* midiData) override;

protected:
    class EnvelopeVoice;

    struct CommonOptions {
        /// Whether a time at the bottom of its range reads 0.
        bool forceZeroDisplay = true;
        EnvelopeTimeRange delay{0.0f, 5000.0f};
        EnvelopeTimeRange attack{0.25f, 15000.0f};
        EnvelopeTimeRange release{1.0f, 25000.0f};
        bool realtimeTimeChanges = true;
        std::int64_t globalTriggeringMode = 0;

        void describe(SettingsTable& table);
    };

    EnvelopeModulator(const ModuleContext& context, int retriggerIndex, int legatoIndex);

    /// `range` belongs to the module's settings.
    ParameterInfo timeParameter(std::string name, float defaultValue, const EnvelopeTimeRange& range) const;
    /// How long the display draws a stage: as good as no time at all while its parameter is 0.
    float shownSeconds(int index, const EnvelopeTimeRange& range) const;
    /// Whether a key that goes up releases an envelope that has one voice.
    virtual bool releasesOnNoteOff() const { return true; }

    const CommonOptions& common;

private:
    bool startsOnThisNoteOn() const;

    const int retriggerParameter;
    const int legatoParameter;
};

class EnvelopeModulator::EnvelopeVoice : public VoiceOf<EnvelopeModulator, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override;
    void setSampleRate(float sampleRate) override;
    void applyInitialModulation() override;
    void handleParameterChange(int index, float value) final;
    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override;
    void onAllNotesOff() override;
    float getOutputValue(int index) const override;

    /// Acts on "Retrigger".
    virtual void setGate(bool open) = 0;

protected:
    /// Starts the envelope from its beginning.
    virtual void trigger() = 0;
    /// Gets every parameter but "Retrigger".
    virtual void applyParameter(int index, float value) = 0;

    void setOutputs(float level, int stage);
    float getTicksPerSecond() const;
    /// The whole part, limited to what a generator can count.
    static int wholeSteps(float steps);

private:
    Fendrel::Relaxed<float> stageOutput = 0.0f;
    /// True while all parameters are handed over at once. That is no move of "Retrigger".
    bool takingAllParameters = false;
};

} // namespace Mvn
