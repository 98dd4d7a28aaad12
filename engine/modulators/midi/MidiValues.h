#pragma once

// The modulators for pressure, controllers and velocity. Their MIDI arrives on the audio thread.

#include "engine/modulators/midi/MvnMidiModulator.h"

namespace Mvn {

/// Channel pressure, on any channel.
class MvnAftertouch final : public MvnMidiModulator {
public:
    explicit MvnAftertouch(const ModuleContext& context);

    void channelPressure(std::uint8_t channel, std::uint8_t pressure) override;
    void polyPressure(std::uint8_t channel, std::uint8_t note, std::uint8_t pressure) override;

private:
    struct Options;

    const Options& options;
};

/// The pressure on the key that each voice plays.
class MvnPolyPressure final : public MvnMidiModulator {
public:
    explicit MvnPolyPressure(const ModuleContext& context);

    void channelPressure(std::uint8_t channel, std::uint8_t pressure) override;
    void polyPressure(std::uint8_t channel, std::uint8_t note, std::uint8_t pressure) override;

private:
    struct Options;

    const Options& options;
};

/// One controller, on the channel of each voice. The global voice is on the first channel.
class MvnMidiCC final : public MvnMidiModulator {
public:
    enum : int { kController = kFirstOwnParameter, kLearn, kParameterCount };

    explicit MvnMidiCC(const ModuleContext& context);

    void controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;
    /// Ends the learning.
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnMidiModulator::setProgramState;
};

class MvnNoteVelocity final : public MvnMidiModulator {
public:
    using MvnMidiModulator::MvnMidiModulator;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

/// The release velocity, which counts as 0 while the key is down.
class MvnNoteOffVelocity final : public MvnMidiModulator {
public:
    using MvnMidiModulator::MvnMidiModulator;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
