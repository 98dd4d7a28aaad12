#include "engine/modulators/maths/MvnValuePulse.h"

namespace Mvn {

class MvnValuePulse::Voice final : public ModulatorVoice {
public:
    using ModulatorVoice::ModulatorVoice;

    void endPulse() { output = 0.0f; }

    void start() override {
        endPulse();
        ModulatorVoice::start();
    }

    void handleParameterChange(int index, float value) override {
        if (index == kValue)
            output = value == output ? 0.0f : value;
    }

    bool process(float**, float**, int, int) override {
        endPulse();
        return true;
    }

    /// Handing the value over again would make a pulse of it.
    void setSampleRate(float) override {}
};

MvnValuePulse::MvnValuePulse(const ModuleContext& context) : MvnModulator(context) {
    addParameters<kFirstModulatorParameter, kParameterCount>({{.name = "Value", .defaultValue = 1.0f}});
}

void MvnValuePulse::controlRateTick() {
    // The modulators of a note, and those in a chain, are ticked but never processed.
    forEachActiveVoice<Voice>([](Voice& voice) { voice.endPulse(); });
    MvnModulator::controlRateTick();
}

std::unique_ptr<Fendrel::IVoiceManager> MvnValuePulse::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
