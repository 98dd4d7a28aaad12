// An effect that shows what the framework does to it: its voices keep a log, and add "Offset" to the signal.
#pragma once

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/core/MvnQmodSource.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

#include <sstream>
#include <utility>

namespace Testing {

// Registered under two type ids, it serves as host, as feedback plug-in and as Qmod source. Its
// voices write to the module's one log, so the order of entries is the order of the calls.
class Probe final : public Mvn::MvnEffect, public Mvn::MvnQmodSource {
public:
    // The framework's five parameters come first, so these are 5 and 6. The order must match the
    // rows given to addParameters, since values are addressed by index.
    enum : int { kOffset = kFirstEffectParameter, kShape };

    struct Options {
        float size = 1.0f;
        int mode = 2;

        void describe(Mvn::SettingsTable& table) {
            // The bounds hold for stored values too: a size of 99 is read as 10.
            table.add("size", size, 0.0f, 10.0f);
            table.add("mode", mode);
        }
        // Differs from the member's default of 2, so mode shows whether this hook ran or the
        // defaults were kept.
        void afterReset() { mode = 0; }
    };

    class Voice final : public Mvn::VoiceOf<Probe, Mvn::VoiceWithDryWetDezipper<>> {
    public:
        using VoiceOf::VoiceOf;

        void handleParameterChange(int index, float value) override {
            // The base class takes the value first, then the log gets a line such as "5=0.75".
            VoiceOf::handleParameterChange(index, value);
            getModule().note(index, '=', value);
        }
        void resetDsp() override {
            VoiceOf::resetDsp();
            getModule().note("reset");
        }
        void reservedVoiceHook20() override { getModule().note("settings"); }
        void setBypassed(bool bypassed) override { getModule().note("bypassed ", bypassed); }
        void setTempo(float bpm) override { getModule().note("tempo ", bpm); }
        void setTempoSync(bool on) override { getModule().note("sync ", on); }

        // Works frame by frame: copies the input, adds Offset to the left channel, lets the
        // feedback voice process the copy in place, then mixes it with the input. On silence,
        // fully wet, the left output is Offset plus whatever the feedback voice adds.
        bool process(float** inputs, float** outputs, int offset, int count) override {
            for (int i = offset; i < offset + count; ++i) {
                // The copy keeps the dry input intact for the mix below.
                float wetFrame[] = {inputs[0][i] + getVoiceParameter(kOffset), inputs[1][i]};
                float* wet[] = {&wetFrame[0], &wetFrame[1]};
                // Null while no feedback voice runs; the wet frame then goes to the mix as it is.
                if (MvnVoice* feedback = getRunningFeedbackVoice())
                    feedback->process(wet, wet, 0, 1);
                const float* dry[] = {inputs[0] + i, inputs[1] + i};
                float* out[] = {outputs[0] + i, outputs[1] + i};
                getModule().mixDryWet(dry, wet, out, 1, dryWet);
            }
            return true;
        }
    };

    Probe(const Mvn::ModuleContext& context, bool shouldFade)
        : MvnEffect(context), MvnQmodSource({"Level"}), fades(shouldFade) {
        addTransportSettings();
        // Rows land at 5 and 6 in this order. Shape names no default and starts at 0.
        addParameters({
            {.name = "Offset", .defaultValue = 0.25f, .range = Mvn::ParameterRange{-10.0f, 10.0f}},
            {.name = "Shape", .text = Mvn::choiceText({"A", "B", "C"}), .steps = 3},
        });
    }

    bool fadesOnBypass() const override { return fades; }
    int getNumPresetParameters() const override { return 2; }
    std::string getPresetParametersName(int) const override { return "Bright"; }
    // Preset 0 lists four values and so leaves Offset and Shape out. Preset 1 is not valid JSON,
    // which lets a test check that a failed load changes nothing.
    std::string getPresetParametersData(int index) const override {
        return index == 0 ? R"({"parameters": [1.0, 0.0, 0.0, 0.5]})" : "{broken";
    }
    using MvnEffect::makeOwnTempoDivisions;

    /// What happened since the last call.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    const Options& options = addSettings<Options>();
    /// How often its pool of voices has been built.
    int numVoiceBuilds = 0;

private:
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override {
        // Counted before building, so a program load that builds the pool twice shows up as 2.
        ++numVoiceBuilds;
        return makeVoices<Voice>(*this);
    }
    void handleEngineEvent() override { note("idle"); }

    // Streams the words without separators, so a bool prints as 1 or 0: "bypassed 1".
    void note(auto... words) {
        std::ostringstream line;
        (line << ... << words);
        log.push_back(line.str());
    }

    bool fades = false;
    std::vector<std::string> log;
};

/// Any level, a feedback plug-in, idle ticks and the transport.
inline constexpr Mvn::MvnPluginInfo kProbeInfo{Mvn::ModuleKind::Effect, "@Probe", "Probe", "", 0x1918, 3, 0.5f};
/// Global only, and fades on bypass.
inline constexpr Mvn::MvnPluginInfo kFaderInfo{Mvn::ModuleKind::Effect, "@Fader", "Fader", "", 0x10, 0, 0.25f};

// The last argument reaches the constructor as shouldFade, so one class serves both type ids.
inline void registerProbes(Mvn::PluginFactory& factory) {
    factory.registerType<Probe>(kProbeInfo, false);
    factory.registerType<Probe>(kFaderInfo, true);
}

/// A rig with a probe whose log is empty.
struct ProbeRig : ModuleRig {
    explicit ProbeRig(const ModuleSetup& setup = {}, HostSetup hostSetup = {}, std::string_view typeId = "@Probe")
        : ModuleRig(registerProbes, typeId, setup, std::move(hostSetup)) {
        // Drops what the set-up logged, so that a test sees just the entries it caused.
        takeLog();
    }

    std::vector<std::string> takeLog() { return as<Probe>().takeLog(); }
    /// The left output for one silent frame.
    float nextOutput() { return processSilence(1).left[0]; }
    Mvn::PluginEvents& events() { return project.shell.events; }
};

} // namespace Testing
