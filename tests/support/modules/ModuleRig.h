// Plays the instrument for one module, or for a few in series.
#pragma once

#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/registry/PluginFactory.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"
#include "tests/support/project/TestProject.h"

#include <optional>
#include <string>
#include <vector>

namespace Testing {

/// An instrument that holds nothing, and counts what its modules tell it.
class BareInstrument final : public Mvn::InstrumentBase {
public:
    explicit BareInstrument(Mvn::MvnProject& project);

    void registerPlugin(Mvn::MvnPlugin&) override {}
    void unregisterPlugin(Mvn::MvnPlugin&) override {}
    void notifyModuleListChanged(bool) override { ++moduleListChanges; }
    Mvn::MvnPlugin* duplicateModule(Mvn::MvnPlugin&) override { return nullptr; }

    int moduleListChanges = 0;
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

    void setSampleRate(float rate);
    void setTempo(float bpm) { project.shell.setTempo(bpm); }
    float sampleRate() const { return project.shell.sampleRate; }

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

private:
    Mvn::MvnProject& loadProject();
    Mvn::MvnVoice& newestVoice() const;
    void renderBlock(float** channels, int frames);
    void renderPiece(Mvn::MvnPlugin& module, float** channels, int offset, int count);

    std::vector<Fendrel::PluginPtr<Mvn::MvnPlugin>> modules;
    Fendrel::IBlockSizeBuffers separateOutputs;
    int framesUntilTick = 0;
    std::size_t allocationCount = 0;
};

} // namespace Testing
