#pragma once

// The voice of a player with a parameter that acts when it is written, and not by the value that it has.

#include "engine/base/process/ScopeExit.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

class ResendAwareVoice : public MidiPlayerVoice {
public:
    using MidiPlayerVoice::MidiPlayerVoice;

    void start() override {
        const auto scope = Fendrel::setForScope(resending, true);
        MidiPlayerVoice::start();
    }

    void setSampleRate(float sampleRate) override {
        const auto scope = Fendrel::setForScope(resending, true);
        MidiPlayerVoice::setSampleRate(sampleRate);
    }

    /// Takes the module's value of a parameter as one that is merely sent again.
    void resend(int index) {
        const auto scope = Fendrel::setForScope(resending, true);
        if (!isModulated(index))
            setBaseValue(index, getOwnerParameter(index));
    }

protected:
    /// For `handleParameterChange`: whether the value comes without anybody having moved the parameter.
    bool isResending() const { return resending; }

private:
    bool resending = false;
};

} // namespace Mvn
