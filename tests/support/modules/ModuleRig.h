// Plays the instrument for one module, or for a few in series.
#pragma once

#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/racks/Stacks.h"
#include "engine/modules/registry/PluginFactory.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"
#include "tests/support/project/TestProject.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

/// An instrument that holds nothing, counts what its modules tell it, and carries out their requests for links.
class BareInstrument final : public Mvn::InstrumentBase {
public:
    explicit BareInstrument(Mvn::MvnProject& project);

    void registerPlugin(Mvn::MvnPlugin&) override {}
    void unregisterPlugin(Mvn::MvnPlugin&) override {}
    void notifyModuleListChanged(bool) override { ++moduleListChanges; }
    Mvn::MvnPlugin* duplicateModule(Mvn::MvnPlugin&) override { return nullptr; }

    int moduleListChanges = 0;

private:
    mvnevents::ScopedCallbacksHolder handlers;
};

/// A parameter by its index, or by its name. A name that the module does not have throws.
class ParameterId {
public:
    ParameterId(int parameterIndex) : index(parameterIndex) {}
    ParameterId(const char* parameterName) : name(parameterName) {}

    int indexIn(const Mvn::MvnPlugin& module) const;

private:
    int index = 0;
    const char* name = nullptr;
};

struct ParameterValue {
    ParameterId id;
    float value;
};

/// How a preset would describe a module. Texts are JSON objects.
struct ModuleSetup {
    /// Its "pluginSettings". Without any the settings are reset, which for some types differs from "{}".
    std::string settings{};
    /// Set before the voices start, so nothing glides.
    std::vector<ParameterValue> parameters{};
    /// The type's default when there is none. A module at level 0 is silent until `noteOn`.
    std::optional<int> level{};
    /// Further members of the module state.
    std::string state = "{}";
    std::string uid = "module";
};

struct HostSetup {
    float sampleRate = 48000.0f;
    float tempo = 120.0f;
    /// Blocks are cut further at control ticks.
    int blockFrames = 512;
    /// Whether the outputs are the input buffers, as in a rack, or cleared ones of their own, as in a chain.
    bool inPlace = true;
    /// Members of the plug-in description, such as {"modulatorsRate": 32}.
    std::string description = "{}";
    /// Files of the main content, by name.
    std::vector<std::pair<std::string, std::string>> content{};
};

/// A MIDI message, and the number of frames that the rig had rendered before it.
struct TimedMidi {
    int frame = 0;
    int status = 0;
    int first = 0;
    int second = 0;

    bool operator==(const TimedMidi&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TimedMidi& message);

/// The shared random numbers are the same for every new rig.
class ModuleRig {
public:
    using Registrar = void (*)(Mvn::PluginFactory&);

    /// Without a module yet.
    explicit ModuleRig(Registrar registerTypes, HostSetup host = {});
    ModuleRig(Registrar registerTypes, std::string_view typeId, const ModuleSetup& setup = {}, HostSetup host = {});
    ~ModuleRig();

    /// Loads a module as a state load would. It runs after those added before it. An unknown type throws.
    Mvn::MvnPlugin& add(std::string_view typeId, const ModuleSetup& setup = {});
    /// Announces the removal, then deletes the module.
    void remove(Mvn::MvnPlugin& module);

    /// The module that was added first. The operations on parameters mean this one.
    Mvn::MvnPlugin& module() const { return *modules.at(0); }
    Mvn::MvnPlugin* operator->() const { return &module(); }
    template <typename Module>
    Module& as() const {
        return dynamic_cast<Module&>(module());
    }
    /// The module's newest voice. Throws when none is active.
    template <typename Voice = Mvn::MvnVoice>
    Voice& voice() const {
        return dynamic_cast<Voice&>(newestVoice());
    }

    /// Changes a parameter as automation would, but the voices have it at once and not only at the next tick.
    void set(ParameterId id, float value);
    float get(ParameterId id) const { return module().getParameter(id.indexIn(module())); }
    /// What a user would see for that value.
    std::string text(ParameterId id, float value) const;
    /// Replaces the settings as a script would.
    void applySettings(std::string_view json);
    mvnjson::value state() const;

    /// Links a modulator to a parameter as a script would. The links of a new note are made by `noteOn`.
    void link(Mvn::MvnPlugin& modulator, Mvn::MvnPlugin& target, ParameterId parameter, int output = 0);
    /// What the newest voice of a modulator gives now, and after each of the next control ticks.
    float output(int index = 0) const { return voice<Mvn::ModulatorVoice>().getOutputValue(index); }
    Signal outputs(int periods, int index = 0);

    void setSampleRate(float rate);
    void setTempo(float bpm) { project.shell.setTempo(bpm); }
    float sampleRate() const { return project.shell.sampleRate; }

    // MIDI goes down the MIDI players first, and reaches the other modules unless one of them drops it.

    /// Starts and releases a voice in each module at level 0; global ones that receive MIDI get the message.
    void noteOn(int note = 60, int velocity = 100, int channel = 0);
    void noteOff(int note = 60, int channel = 0);
    /// To every module that receives MIDI and is not bypassed.
    void sendMidi(int status, int first, int second = 0);

    /// Effects render the signal, and other modules run beside it. Ticks follow the blocks that end a control period.
    StereoSignal process(SignalView left, SignalView right);
    StereoSignal process(SignalView bothChannels) { return process(bothChannels, bothChannels); }
    StereoSignal processSilence(std::size_t frames) { return process(Signal(frames)); }
    /// The same in the caller's buffers.
    void processInPlace(float** channels, int frames);
    /// Lets whole control periods of silence pass.
    void tick(int periods = 1);

    /// Runs `work`, and counts its use of the heap with that of the operations above that stand for the audio thread.
    template <typename Work>
    void asAudioThread(Work&& work) {
        allocationCount += countAllocations(work);
    }
    std::size_t allocations() const { return allocationCount; }

    /// `blockFrames` and `inPlace` may be changed between blocks.
    HostSetup host;
    TestProject project;
    BareInstrument instrument;
    /// What has come out of the last MIDI player: the messages that passed, and the players' own, which go no further.
    /// It stops growing at a few thousand.
    std::vector<TimedMidi> midiOut;

private:
    Mvn::MvnProject& loadProject();
    Mvn::MvnVoice& newestVoice() const;
    void playMidi(int status, int first, int second, bool isNote);
    void startNote(int note, int velocity, int channel);
    void record(const VstMidiEvent& event, int frame);
    void renderBlock(float** channels, int frames);
    void renderPiece(Mvn::MvnPlugin& module, float** channels, int offset, int count);

    std::vector<Fendrel::PluginPtr<Mvn::MvnPlugin>> modules;
    Mvn::MvnMidiPlayersStack players{instrument};
    Fendrel::IBlockSizeBuffers separateOutputs;
    int framesRendered = 0;
    int framesUntilTick = 0;
    std::size_t allocationCount = 0;
};

} // namespace Testing
