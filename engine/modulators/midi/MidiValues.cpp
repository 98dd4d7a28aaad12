/*
 * Turns pressure, controller and velocity messages into modulation. Each modulator picks the
 * messages it wants and the voices they concern, then hands the data byte to receive(), where the
 * base class maps it to the output. Pressure and controllers reach the module, which spreads them
 * over its active voices, while the two velocity modulators listen in the note handlers of the
 * voice itself.
 */
#include "engine/modulators/midi/MidiValues.h"

#include "dsp/maths/Clamp.h"

#include <fmt/format.h>

namespace Mvn {
namespace {

// Multiplies back to a controller number and truncates. Controller 2 is 2/127, kept as 0.01574803,
// which times 127 is about 1.9999998; without the margin that would truncate to 1.
std::uint8_t controllerOf(float value) {
    // A state keeps eight decimals, which may leave a learned number just short of itself: over all 128 numbers by at
    // most one step of a float at 4.
    constexpr float kMargin = 0x1p-21f;
    constexpr int kLastController = 127;
    return static_cast<std::uint8_t>(Fendrel::Dsp::truncateTo(value * kLastController + kMargin, 0, kLastController));
}

// A controller without a name is shown by its number in three digits, so 3 would read "003".
std::string controllerText(float value) {
    const std::uint8_t controller = controllerOf(value);
    const std::string_view name = Fendrel::getControllerName(controller);
    return name.empty() ? fmt::format("{:03d}", controller) : std::string(name);
}

} // namespace

struct MvnAftertouch::Options {
    bool takesPolyPressure = false;

    void describe(SettingsTable& table) { table.add("mpoly", takesPolyPressure); }
};

MvnAftertouch::MvnAftertouch(const ModuleContext& context)
    : MvnMidiModulator(context), options(addSettings<Options>()) {}

// The channel is left out of account, so every active voice gets the same pressure.
void MvnAftertouch::channelPressure(std::uint8_t, std::uint8_t pressure) {
    forEachActiveVoice<Voice>([=](Voice& voice) { voice.receive(pressure); });
}

// The note is dropped here: with several keys pressed, the last message sets the output of all
// voices, whichever key it came from.
void MvnAftertouch::polyPressure(std::uint8_t channel, std::uint8_t, std::uint8_t pressure) {
    if (options.takesPolyPressure)
        channelPressure(channel, pressure);
}

struct MvnPolyPressure::Options {
    bool takesChannelPressure = false;

    void describe(SettingsTable& table) { table.add("mMono", takesChannelPressure); }
};

MvnPolyPressure::MvnPolyPressure(const ModuleContext& context)
    : MvnMidiModulator(context), options(addSettings<Options>()) {}

// Channel pressure names no key, so when it is taken at all it goes to all active voices and
// replaces what they had from their own keys.
void MvnPolyPressure::channelPressure(std::uint8_t, std::uint8_t pressure) {
    if (options.takesChannelPressure)
        forEachActiveVoice<Voice>([=](Voice& voice) { voice.receive(pressure); });
}

// Channel and note must both match, since the same note may sound on two channels at once.
void MvnPolyPressure::polyPressure(std::uint8_t channel, std::uint8_t note, std::uint8_t pressure) {
    forEachActiveVoice<Voice>([=](Voice& voice) {
        if (voice.getChannel() == channel && voice.getNote() == note)
            voice.receive(pressure);
    });
}

MvnMidiCC::MvnMidiCC(const ModuleContext& context) : MvnMidiModulator(context) {
    addParameters<kFirstOwnParameter, kParameterCount>({
        {.name = "CC", .defaultValue = 1.0f, .text = controllerText},
        {.name = "Learn", .text = onOffText},
    });
}

void MvnMidiCC::controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    // The first controller to arrive while "Learn" is on, from any channel, becomes the one to
    // follow. There is no return here, so the same message passes the comparison below and already
    // moves the output.
    if (getParameter(kLearn) == 1.0f) {
        setParameter(kLearn, 0.0f);
        setParameter(kController, controller / kLargestDataByte);
    }
    if (controller != controllerOf(getParameter(kController)))
        return;
    forEachActiveVoice<Voice>([=](Voice& voice) {
        if (voice.getChannel() == channel)
            voice.receive(value);
    });
}

bool MvnMidiCC::setProgramState(const mvnjson::value& state, bool fromFullState) {
    const RestoreScope restoring(*this);
    const bool accepted = MvnMidiModulator::setProgramState(state, fromFullState);
    // Only an accepted state ends the learning; after a refused one "Learn" stays as it is. The
    // scope above still covers this change.
    if (accepted)
        setParameter(kLearn, 0.0f);
    return accepted;
}

class MvnNoteVelocity::Voice final : public MvnMidiModulator::Voice {
public:
    using MvnMidiModulator::Voice::Voice;

    // receive() comes last, so the velocity stands whatever the base call does to the output.
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        ModulatorVoice::noteOn(channel, note, velocity);
        receive(velocity);
    }

    // A note that is set rather than played gives its velocity in the same way, whether or not it
    // is a restored one.
    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override {
        ModulatorVoice::setNote(note, velocity, restored);
        receive(velocity);
    }
};

std::unique_ptr<Fendrel::IVoiceManager> MvnNoteVelocity::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

class MvnNoteOffVelocity::Voice final : public MvnMidiModulator::Voice {
public:
    using MvnMidiModulator::Voice::Voice;

    // Wipes the release velocity of the note before. The 0 still goes through the mapping, so the
    // output becomes whatever the range gives for an input of 0.
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        ModulatorVoice::noteOn(channel, note, velocity);
        receive(0);
    }

    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        ModulatorVoice::noteOff(channel, note, velocity);
        receive(velocity);
    }
};

std::unique_ptr<Fendrel::IVoiceManager> MvnNoteOffVelocity::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
