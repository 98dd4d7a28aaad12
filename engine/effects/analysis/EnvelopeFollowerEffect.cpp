/*
 * Follows the amplitude of the selected channels and publishes the level once per block. Parameter
 * positions are mapped through Options to follower coefficients and a pre-gain, which each voice
 * keeps for itself; process then runs the frames through the follower and passes the result to
 * AnalyserEffect::publish. The settings and the channel selection belong to the effect and are
 * shared by its voices.
 */
#include "engine/effects/analysis/EnvelopeFollowerEffect.h"

#include "dsp/dynamics/Followers.h"
#include "dsp/maths/Units.h"
#include "engine/effects/common/EffectParameters.h"

#include <fmt/format.h>

#include <limits>

namespace Mvn {

using namespace Fendrel::Dsp;

namespace {

/// The largest gain in decibels whose linear value is a float (the next float up gives an infinite gain).
constexpr float kLoudestPreGainDb = 770.636719f;

} // namespace

struct EnvelopeFollowerEffect::Options {
    ParameterRange attackMs{0.0f, 150.0f};
    ParameterRange releaseMs{10.0f, 300.0f};
    float maxGainDb = 24.0f;

    void describe(SettingsTable& table) {
        describeRange(table, "Attack", attackMs);
        describeRange(table, "Release", releaseMs);
        // Above this the gain itself overflows; any lower one, cut or boost, stays finite.
        table.add("maxGain", maxGainDb, std::numeric_limits<float>::lowest(), kLoudestPreGainDb);
    }
};

class EnvelopeFollowerEffect::Voice final : public VoiceOf<EnvelopeFollowerEffect> {
public:
    using VoiceOf::VoiceOf;

    // The coefficients depend on the sample rate as well as on the position. With the default
    // options, 0.5 gives 75 ms of attack, 155 ms of release and 12 dB of pre-gain, a factor of
    // about 3.98.
    void handleParameterChange(int index, float value) override {
        if (index == kAttack)
            envelope.attackPole = seriesTimeCoefficient(valueIn(options.attackMs, value), getSampleRate());
        else if (index == kRelease)
            envelope.releasePole = seriesTimeCoefficient(valueIn(options.releaseMs, value), getSampleRate());
        else if (index == kPreGain)
            preGain = dbToLinear(value * options.maxGainDb);
    }

    void resetDsp() override {
        envelope.level = 0.0f;
        // Without this, modulators would keep the reading from before the reset until the next
        // block.
        getModule().publish(0.0f);
    }

    bool process(float** inputs, float**, int offset, int count) override {
        // selectChannels returns both channels even when nothing is selected, so that case has to
        // be caught here.
        const bool listening = count > 0 && getModule().getSource() != Source::None;
        getModule().publish(listening ? follow(inputs, offset, count) : 0.0f);
        return true;
    }

private:
    // The floor goes on before the magnitude of a single channel is taken, and after that of both channels.
    float follow(float** inputs, int offset, int count) {
        const auto [first, second] = getModule().selectChannels(inputs);
        if (getModule().getSource() == Source::Both) {
            // Magnitudes are averaged, so channels of opposite sign do not cancel: 0.8 and -0.4 at
            // a pre-gain of 1 give 0.6.
            for (int i = offset; i < offset + count; ++i)
                envelope.process(withFollowerFloor((std::abs(first[i]) + std::abs(second[i])) * (preGain * 0.5f)));
        } else {
            for (int i = offset; i < offset + count; ++i)
                envelope.process(std::abs(withFollowerFloor(preGain * first[i])));
        }
        envelope.recover();
        return withoutFollowerFloor(envelope.level);
    }

    const Options& options = getModule().options;
    AttackReleaseFollower envelope;
    float preGain = 1.0f;
};

EnvelopeFollowerEffect::EnvelopeFollowerEffect(const ModuleContext& context)
    : AnalyserEffect(context, "Env"), options(addSettings<Options>()) {
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Attack", .text = timeText(options.attackMs), .range = following(options.attackMs)},
        {.name = "Release", .text = timeText(options.releaseMs), .range = following(options.releaseMs)},
        {.name = "Pre-Gain",
         .text = [this](float value) { return fmt::format("{:.2f} dB", value * options.maxGainDb); },
         .range =
             [this] {
                 // Read at each call, so the range follows the setting; a maximum of -12 dB gives
                 // a range that runs from 0 down to -12.
                 return ParameterRange{0.0f, options.maxGainDb};
             }},
    });
}

std::unique_ptr<Fendrel::IVoiceManager> EnvelopeFollowerEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
