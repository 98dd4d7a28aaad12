/*
 * Implements three small module types for tests: a sine or constant source, a modulator that puts
 * out its one parameter, and a MIDI player that transposes, repeats or drops notes. Registration
 * ties them to four type ids, as the modulator serves two. Each module makes its own voices, and
 * these read the module's options or parameter whenever they run.
 */
#include "tests/support/modules/TestModules.h"

#include <cmath>
#include <numbers>

namespace Testing {
namespace {

using Mvn::ModuleKind;

constexpr auto kPerVoice = flagWord(Mvn::ModuleFlag::PerVoice);
constexpr auto kGlobal = flagWord(Mvn::ModuleFlag::Global);

constexpr Mvn::MvnPluginInfo kOscInfo{ModuleKind::Oscillator, "@TestOsc", "Test Osc", "", kPerVoice};
constexpr Mvn::MvnPluginInfo kLevelInfo{ModuleKind::Modulator, "@TestLevel", "Test Level", "", kPerVoice | kGlobal};
constexpr Mvn::MvnPluginInfo kEnvelopeInfo{ModuleKind::Modulator, "@TestEnvelope", "Test Envelope", "", kPerVoice};
constexpr Mvn::MvnPluginInfo kEchoInfo{ModuleKind::MidiPlayer, "@TestEcho", "Test Echo", "", kGlobal};

} // namespace

void registerTestModules(Mvn::PluginFactory& factory) {
    factory.registerType<TestOsc>(kOscInfo);
    factory.registerType<TestModulator>(kLevelInfo, false);
    factory.registerType<TestModulator>(kEnvelopeInfo, true);
    factory.registerType<TestEcho>(kEchoInfo);
}

bool TestOsc::Voice::process(float**, float** outputs, int offset, int count) {
    updateFrequency(); // A layer has done so already, but a rig has not.
    const auto& options = getModule().options;
    const bool constant = options.constant;
    const Mvn::PanGains gains = constant ? Mvn::PanGains{1.0f, 1.0f} : computeOutputGains();
    // Half a cycle per frame is the limit: at 48000 Hz, 440 Hz gives about 0.0092, while 30000 Hz
    // would give 0.625 and is held at 0.5.
    const double cyclesPerFrame = std::fmin(frequencyHz / getSampleRate(), 0.5);

    for (int i = offset; i < offset + count; ++i) {
        const auto sine = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        const float sample = constant ? options.value : sine * fadeIn.next();
        phase += cyclesPerFrame;
        // Adds to what the buffers hold, so voices can share them.
        outputs[0][i] += sample * gains.left;
        outputs[1][i] += sample * gains.right;
    }
    framesPlayed += count;
    // The end falls on a block boundary: with 100 frames and blocks of 64, the second block is
    // still rendered in full and then returns false.
    return options.frames < 0 || framesPlayed < options.frames;
}

class TestModulator::Voice final : public Mvn::VoiceOf<TestModulator, Mvn::ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    // Gives the voice its value before the first `sourceHook`.
    void resetDsp() override { output = getVoiceParameter(kValue); }

    void sourceHook() override {
        const bool ended = getModule().envelope && !isHeld();
        output = ended ? 0.0f : getVoiceParameter(kValue);
        if (ended)
            markFadeFinished();
    }
};

TestModulator::TestModulator(const Mvn::ModuleContext& context, bool actsAsEnvelope)
    : MvnModulator(context), envelope(actsAsEnvelope) {
    addParameters({{.name = "Value", .defaultValue = 1.0f}});
}

std::unique_ptr<Fendrel::IVoiceManager> TestModulator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

class TestEcho::Voice final : public Mvn::VoiceOf<TestEcho, Mvn::MidiPlayerVoice> {
public:
    using VoiceOf::VoiceOf;

    bool filterEvent(VstMidiEvent& event) override {
        const Options& options = getModule().options;
        auto& bytes = event.midiData;
        // Masks off the channel, so 0x93 counts as 0x90.
        const int type = bytes[0] & 0xF0;
        if (type != Fendrel::Midi::kNoteOn && type != Fendrel::Midi::kNoteOff)
            return true;
        // Compares the note as it arrived, before the transposition.
        if (bytes[1] == options.refusedNote)
            return false;

        // Wraps within 0 to 127: 120 + 12 gives 4, and 3 - 12 gives 119. Note-ons and note-offs
        // shift alike, so they still pair up.
        bytes[1] = static_cast<std::uint8_t>((bytes[1] + options.transpose) & 0x7F);
        if (options.delayFrames >= 0)
            getModule().addEvent(bytes[0], bytes[1], bytes[2], 0, options.delayFrames);
        return true;
    }
};

std::unique_ptr<Fendrel::IVoiceManager> TestEcho::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Testing
