/*
 * Builds a started instrument on a project written to a test folder, then plays blocks through it.
 * MIDI from sendMidi waits in `midi` until the next process call, which uses it up. The rig also
 * answers the hub's requests for expansion presets by loading them into the instrument. Its
 * recorder effect scales audio and, after a first takeLog, notes the calls that reach it, so a
 * test can check what was sent and in which order.
 */
#include "tests/support/modules/InstrumentRig.h"

#include "engine/base/json/Parser.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "tests/support/modules/TestModules.h"

#include <stdexcept>

namespace Testing {
namespace {

using enum Mvn::ModuleFlag;

constexpr Mvn::MvnPluginInfo kRecorderInfo{
    .kind = Mvn::ModuleKind::Effect,
    .typeId = "@Recorder",
    .displayName = "Recorder",
    .flags = PerVoice | Global | ReceivesMidi | WantsTransport,
};

} // namespace

class Recorder::Voice final : public Mvn::VoiceOf<Recorder> {
public:
    using VoiceOf::VoiceOf;

    // Nothing to update here, as process reads the gain afresh for each frame.
    void handleParameterChange(int, float) override {}

    bool process(float** inputs, float** outputs, int offset, int count) override {
        for (int channel = 0; channel < kNumChannels; ++channel) {
            for (int frame = offset; frame < offset + count; ++frame)
                outputs[channel][frame] = inputs[channel][frame] * getVoiceParameter(kGain);
        }
        return true;
    }
};

// Gain has to stay the first parameter added here, because kGain is fixed to
// kFirstEffectParameter.
Recorder::Recorder(const Mvn::ModuleContext& context) : MvnEffect(context), options(addSettings<Options>()) {
    addParameters({{.name = "Gain", .defaultValue = 1.0f}});
}

std::unique_ptr<Fendrel::IVoiceManager> Recorder::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// Logged per call, so a block that arrives in pieces leaves one line for each, such as "block 256"
// twice for 512 frames.
bool Recorder::processBlock(float** inputs, float** outputs, int offset, int count) {
    record("block", {count});
    return MvnEffect::processBlock(inputs, outputs, offset, count);
}

// The bytes are logged in decimal: note 60 at velocity 127 on the first channel reads "midi 144 60
// 127".
void Recorder::processMidiMessage(const std::uint8_t* midiData) {
    record("midi", {midiData[0], midiData[1], midiData[2]});
}

void Recorder::setSampleRate(float sampleRate) {
    record("rate", {static_cast<int>(sampleRate)});
}

// Nothing is logged before the first call, which therefore returns an empty list. Later calls
// empty the log but leave the recording on.
Texts Recorder::takeLog() {
    recording = true;
    return std::exchange(log, {});
}

void Recorder::record(const char* what, std::initializer_list<int> numbers) {
    if (!recording)
        return;
    std::string& line = log.emplace_back(what);
    for (const int number : numbers)
        line.append(" ").append(std::to_string(number));
}

void registerRecorders(Mvn::PluginFactory& factory) {
    registerTestModules(factory);
    factory.registerType<Recorder>(kRecorderInfo);
    factory.registerType<Recorder>("@FxBus");
}

// `content` is declared before `configuration`, so the folder exists when the configuration file
// is written into it.
InstrumentRig::InstrumentRig(const InstrumentSetup& setup)
    : configuration(content.folder.write("config.json", setup.configuration)) {
    setup.registerTypes(Mvn::PluginFactory::instance());
    content.shell.configuration = &configuration;
    // Written before the setup's own files, so that a "parameters.json" among them takes the place
    // of this empty one.
    content.writeContent("parameters.json", R"({"p": []})");
    for (const auto& [name, bytes] : setup.content)
        content.writeContent(name, bytes);
    content.load(setup.description);
    content.project.getParametersDefinition().init(nullptr);

    instrument.reset(new Mvn::MvnInstrument(content.project, "Instrument"));
    instrument->start();
    instrument->makePrimary(true);
    instrument->loadConfiguration();
    // The handler captures the rig and uses the instrument. Its scoped id is declared after the
    // instrument and so is destroyed before it.
    presetRequests =
        hub().loadExpansionPresetRequest.subscribe([this](const Mvn::MvnExpansion* expansion, const std::string& name) {
            instrument->loadInstrumentState(name, expansion, false);
        });
}

std::string InstrumentRig::stateWith(std::string_view members) {
    // Text that does not parse ends up as a non-object too, so a typo in a test throws here. Pass
    // "{}" for no members.
    mvnjson::value state = mvnjson::parseOrNull(members);
    if (!state.isObject())
        throw std::invalid_argument("The members of a state must be a JSON object");
    state.editObject().insert({{"path", "@MvnInstrument"}, {"uid", "Instrument"}});
    return state.serialize();
}

mvnjson::value InstrumentRig::state() const {
    return mvnjson::parseOrNull(instrument->getStateAsString());
}

Mvn::MvnLayer& InstrumentRig::addSoundingLayer(const std::string& uid) {
    Mvn::MvnLayer& layer = *instrument->addLayer(uid);
    // The oscillator's uid follows from the layer's, "a" giving "a.osc", so layers need different
    // uids to keep their oscillators apart.
    layer.addOscillator("@TestOsc", uid + ".osc")->applySettings(mvnjson::parseOrNull(R"({"constant": true})"));
    return layer;
}

Recorder& InstrumentRig::addRecorder(const std::string& uid) {
    // Throws std::bad_cast if the setup registered some other class under this id.
    return dynamic_cast<Recorder&>(*instrument->addEffect("@Recorder", uid));
}

Texts InstrumentRig::effectUids() const {
    Texts uids;
    instrument->getGraph().fxs.forEach([&](const Mvn::MvnEffect& effect) { uids.push_back(effect.getUid()); });
    return uids;
}

// Only queues the message. `frame` counts from the start of the next block, and the other values
// are cut to their low eight bits.
void InstrumentRig::sendMidi(int status, int first, int second, int frame) {
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    Fendrel::initVstMidiEvent(midi.emplace_back(), byte(status), byte(first), byte(second), 0, frame);
}

void InstrumentRig::process(float** inputs, float** outputs, int frames) {
    Fendrel::MidiEventsSource events(midi);
    instrument->process(events, inputs, outputs, frames);
    // Emptied after each block, or the same messages would play again in the next.
    midi.clear();
}

StereoSignal InstrumentRig::render(int frames, float input) {
    const auto length = static_cast<std::size_t>(frames);
    Signal in = constant(length, input);
    StereoSignal out{Signal(length), Signal(length)};
    // One buffer serves as both inputs, since the two sides are equal; the outputs need one each.
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out.left.data(), out.right.data()};
    process(inputs, outputs, frames);
    return out;
}

} // namespace Testing
