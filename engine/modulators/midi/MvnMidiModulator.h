#pragma once

// The base of the modulators that follow a value in a MIDI message. An heir only says which message that is.

#include "engine/modulators/common/ShapedRange.h"

namespace Mvn {

class MvnMidiModulator : public ShapedRangeModulator {
public:
    explicit MvnMidiModulator(const ModuleContext& context);

    /// The output for a MIDI value in 0..1. Any thread.
    float mapValue(float input) const { return getShapedRange().at(positionOf(input)); }

protected:
    static constexpr float kLargestDataByte = 127.0f;

    class Voice : public VoiceOf<MvnMidiModulator, ModulatorVoice> {
    public:
        using VoiceOf::VoiceOf;

        void start() override;
        void handleParameterChange(int index, float value) override;
        /// Takes the data byte of a message.
        void receive(std::uint8_t value);

    private:
        float lastInput = 0.0f;
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

private:
    struct InputWindow;

    float positionOf(float input) const final;

    const InputWindow& window;
};

} // namespace Mvn
