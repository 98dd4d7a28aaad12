// The plainest module of each kind, for tests of the things that hold and join modules. None of them is shipped.
#pragma once

#include "engine/modules/kinds/MvnMidiPlayer.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/modules/kinds/OscVoice.h"
#include "engine/modules/registry/PluginFactory.h"

#include <cstdint>

namespace Testing {

void registerTestModules(Mvn::PluginFactory& factory);

/// "@TestOsc": a sine under the level, pan and fade-in of every oscillator. With the setting "constant" it gives its
/// setting "value" (1 unless told otherwise) on both sides instead, whatever those are. It ends after the setting
/// "frames" of frames, and never by itself while that is negative, as it is unless told otherwise.
class TestOsc final : public Mvn::MvnOsc {
public:
    class Voice final : public Mvn::VoiceOf<TestOsc, Mvn::OscVoice> {
    public:
        using VoiceOf::VoiceOf;

        void resetDsp() override {
            phase = 0.0;
            framesPlayed = 0;
        }
        bool process(float** inputs, float** outputs, int offset, int count) override;

        /// As of the last block.
        float frequencyHz = 0.0f;

    private:
        void computeFrequency(float note) override { frequencyHz = frequencyOf(note); }

        double phase = 0.0;
        std::int64_t framesPlayed = 0;
    };

    using MvnOsc::MvnOsc;

private:
    struct Options {
        bool constant = false;
        float value = 1.0f;
        std::int64_t frames = -1;

        void describe(Mvn::SettingsTable& table) {
            table.add("constant", constant);
            table.add("value", value);
            table.add("frames", frames);
        }
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override { return makeVoices<Voice>(*this); }

    const Options& options = addSettings<Options>();
};

/// "@TestLevel", global unless told otherwise, puts out its "Value". "@TestEnvelope" is an envelope with a voice for
/// each note: it gives "Value" while the note is held, and falls silent at the first tick after that.
class TestModulator final : public Mvn::MvnModulator {
public:
    enum : int { kValue = kFirstModulatorParameter };

    TestModulator(const Mvn::ModuleContext& context, bool actsAsEnvelope);

    bool isEnvelope() const override { return envelope; }
    bool hasCustomOutputNames() const override { return !envelope; }
    std::string getDefaultOutputName(int /*output*/) const override { return "Out"; }

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const bool envelope;
};

/// "@TestEcho": adds the setting "transpose" to the notes that pass, and plays each of them again "delay" frames later
/// when that is 0 or more. It drops every message of the note "refuse".
class TestEcho final : public Mvn::MvnMidiPlayer {
public:
    using MvnMidiPlayer::MvnMidiPlayer;

private:
    class Voice;

    struct Options {
        int delayFrames = -1;
        int transpose = 0;
        int refusedNote = -1;

        void describe(Mvn::SettingsTable& table) {
            table.add("delay", delayFrames);
            table.add("transpose", transpose, -127, 127);
            table.add("refuse", refusedNote);
        }
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options = addSettings<Options>();
};

} // namespace Testing
