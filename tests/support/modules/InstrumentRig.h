// Plays the engine object and the host for a whole instrument.
#pragma once

#include "engine/base/shell/Configuration.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "tests/support/Signals.h"
#include "tests/support/project/TestProject.h"

namespace Testing {

using Texts = std::vector<std::string>;

/// "@Recorder" and "@FxBus": scales its input by "Gain" and, while `recording`, logs what reaches it.
class Recorder final : public Mvn::MvnEffect {
public:
    enum : int { kGain = kFirstEffectParameter };

    struct Options {
        int colour = 0;

        void describe(Mvn::SettingsTable& table) { table.add("colour", colour); }
    };

    explicit Recorder(const Mvn::ModuleContext& context);

    bool processBlock(float** inputs, float** outputs, int offset, int count) override;
    void prepareBlock(float**, float**, int, int) override { record("prepare"); }
    void processMidiMessage(const std::uint8_t* midiData) override;
    void transportStarted() override { record("play"); }
    void transportStopped() override { record("stop"); }
    void setSampleRate(float sampleRate) override;

    /// Starts the recording, and hands over what was logged since the last call.
    Texts takeLog();

    const Options& options;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void record(const char* what, std::initializer_list<int> numbers = {});

    bool recording = false;
    Texts log;
};

/// The test modules, and the recorder under both of its ids.
void registerRecorders(Mvn::PluginFactory& factory);

struct InstrumentSetup {
    /// Members of the plug-in description.
    std::string description = "{}";
    /// Files of the main content, by name.
    std::vector<std::pair<std::string, std::string>> content{};
    std::string configuration = "{}";
    void (*registerTypes)(Mvn::PluginFactory&) = registerRecorders;
};

/// The instrument is started and primary, and has no state yet.
class InstrumentRig {
public:
    explicit InstrumentRig(const InstrumentSetup& setup = {});

    Mvn::MvnInstrument* operator->() const { return instrument.get(); }
    Mvn::PluginEvents& hub() { return content.shell.events; }

    /// The text of a state with these members beside "path" and "uid".
    static std::string stateWith(std::string_view members);
    bool load(std::string_view members) { return instrument->setState(stateWith(members)); }
    mvnjson::value state() const;

    /// A layer whose notes give 1 on both sides.
    Mvn::MvnLayer& addSoundingLayer(const std::string& uid);
    Recorder& addRecorder(const std::string& uid = "recorder");
    Texts effectUids() const;

    /// These go with the next block.
    void sendMidi(int status, int first, int second, int frame = 0);
    void noteOn(int note = 60) { sendMidi(0x90, note, 127); }
    void noteOff(int note = 60) { sendMidi(0x80, note, 0); }

    void process(float** inputs, float** outputs, int frames);
    /// One block, with a constant input.
    StereoSignal render(int frames = 512, float input = 0.0f);
    /// The left output when all glides are over.
    float settledLevel(float input = 0.0f) { return render(9600, input).left.back(); }

    TestProject content;
    Fendrel::Configuration configuration;
    Fendrel::PluginPtr<Mvn::MvnInstrument> instrument;

private:
    mvnevents::ScopedCallbackID presetRequests;
    std::vector<VstMidiEvent> midi;
};

} // namespace Testing
