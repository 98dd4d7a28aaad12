/*
 * Measures the running power of the selected channels and publishes the RMS level once per block.
 * The Window position sets the smoothing pole through the range in Options; process feeds squared
 * samples to the voice's PowerFollower and reads the level after the last frame. An empty block,
 * or a selection of nothing, publishes 0 and leaves the follower untouched.
 */
#include "engine/effects/analysis/RmsEstimationEffect.h"

#include "dsp/dynamics/Followers.h"
#include "engine/effects/common/EffectParameters.h"

namespace Mvn {

using namespace Fendrel::Dsp;

struct RmsEstimationEffect::Options {
    ParameterRange windowMs{1.0f, 10.0f};

    void describe(SettingsTable& table) { describeRange(table, "Window", windowMs); }
};

class RmsEstimationEffect::Voice final : public VoiceOf<RmsEstimationEffect> {
public:
    using VoiceOf::VoiceOf;

    void handleParameterChange(int index, float value) override {
        // With the default range, a position of 0.5 gives a window of 5.5 ms.
        if (index == kWindow)
            power.pole = seriesTimeCoefficient(valueIn(getModule().options.windowMs, value), getSampleRate());
    }

    void resetDsp() override { power.reset(); }

    bool process(float** inputs, float**, int offset, int count) override {
        const bool listening = count > 0 && getModule().getSource() != Source::None;
        getModule().publish(listening ? measure(inputs, offset, count) : 0.0f);
        return true;
    }

private:
    // Two squares are summed per frame, not averaged: a sine of amplitude 0.5 has a mean square of
    // 0.125, twice that is 0.25, and the root is 0.5 again.
    float measure(float** inputs, int offset, int count) {
        const auto [first, second] = getModule().selectChannels(inputs);
        // A single channel counts twice, with the floor added in single precision; two get it added exactly.
        if (getModule().getSource() == Source::Both) {
            for (int i = offset; i < offset + count; ++i)
                power.processFloored(withFollowerFloor(first[i] * first[i] + second[i] * second[i]));
        } else {
            for (int i = offset; i < offset + count; ++i)
                power.process(first[i] * first[i] + first[i] * first[i]);
        }
        power.recover();
        return power.getRms();
    }

    PowerFollower power;
};

RmsEstimationEffect::RmsEstimationEffect(const ModuleContext& context)
    : AnalyserEffect(context, "RMS"), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({{.name = "Window", .text = timeText(options.windowMs)}});
}

std::unique_ptr<Fendrel::IVoiceManager> RmsEstimationEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
