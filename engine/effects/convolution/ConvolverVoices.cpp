// The convolver's voices, one type for each kind of convolver.

#include "engine/base/threads/PublishedPointer.h"
#include "engine/effects/convolution/ConvolverEffect.h"
#include "engine/effects/convolution/MultiThreadedTwoStageConvolver.h"
#include "engine/modules/core/EffectVoiceWithLatency.h"

#include <system_error>

namespace Mvn {
namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;

/// Convolves with one channel of an impulse.
template <typename Convolver>
class ChannelConvolver {
public:
    void init(std::span<const float> impulse, float normalizationGain, const ConvolverEffectSettings& options) {
        if (impulse.empty() || normalizationGain == 0.0f)
            return;
        try {
            gain = initConvolver(impulse, options) ? normalizationGain : 0.0f;
        } catch (const std::system_error&) {
            // The system has no thread left for a worker. This channel stays silent, and the rest of the sound loads.
        }
    }

    void clear() {
        if (gain != 0.0f)
            convolver.reset(true);
    }

    /// The normalisation of the impulse's channel; 0 while the convolver is empty.
    float getGain() const { return gain; }

    /// Unscaled, within `scratch` itself.
    void convolveInPlace(std::span<float> scratch) {
        if (gain != 0.0f)
            convolver.process(scratch.data(), scratch.data(), scratch.size());
    }

    /// `scratch` gives the length of the block, and may be the input.
    void addTo(float* output, const float* input, float level, std::span<float> scratch) {
        if (gain == 0.0f)
            return;
        convolver.process(input, scratch.data(), scratch.size());
        const float factor = level * gain;
        for (std::size_t frame = 0; frame < scratch.size(); ++frame)
            output[frame] += factor * scratch[frame];
    }

private:
    bool initConvolver(std::span<const float> impulse, const ConvolverEffectSettings& options) {
        if constexpr (requires { convolver.init(1, impulse.data(), impulse.size()); })
            return convolver.init(options.shortBlockFrames, impulse.data(), impulse.size());
        else
            return convolver.init(options.shortBlockFrames, options.longBlockFrames, impulse.data(), impulse.size());
    }

    Convolver convolver;
    /// 0 while the convolver is empty.
    float gain = 0.0f;
};

} // namespace

class ConvolverEffect::VoiceWithChangeableImpulse : public VoiceOf<ConvolverEffect, EffectVoiceWithLatency> {
public:
    using VoiceOf::VoiceOf;

    /// Builds convolvers for the impulse, which may be null, and swaps them in while the audio thread plays.
    virtual void changeImpulse(int slot, const ImpulseSettings* impulse) = 0;
};

template <typename Convolver>
class ConvolverEffect::Voice final : public VoiceWithChangeableImpulse {
public:
    explicit Voice(ConvolverEffect& effect) : VoiceWithChangeableImpulse(effect) {
        for (int slot = 0; slot < kNumSlots; ++slot)
            changeImpulse(slot, effect.getImpulse(slot).get());
    }

    void changeImpulse(int slot, const ImpulseSettings* impulse) override {
        auto convolvers = std::make_unique<ImpulseConvolvers>();
        for (int channel = 0; impulse && channel < kNumChannels; ++channel)
            (*convolvers)[channel].init(impulse->getSamples(channel), impulse->getNormalizationGain(channel), options);
        slots[slot].publish(std::move(convolvers));
    }

    void prepare() override {
        setLatency(static_cast<int>(options.shortBlockFrames));
        setDelayDrySignal(options.alsoDelayDrySignal);
        scratch.resize(getLatency());
    }

    void handleParameterChange(int index, float value) override {
        if (index == kGain)
            level = gainAt(value);
    }

    void resetDsp() override {
        clearDelay();
        for (const auto& slot : slots) {
            const auto convolvers = slot.read();
            for (auto& channel : *convolvers)
                channel.clear();
        }
    }

private:
    using ImpulseConvolvers = std::array<ChannelConvolver<Convolver>, kNumChannels>;

    bool processFixedBlock(float** inputs, float** outputs, int length) override {
        std::fill_n(outputs[kLeft], length, 0.0f);
        std::fill_n(outputs[kRight], length, 0.0f);
        if (options.forceMonoProcessing)
            convolveMono(inputs, outputs, length);
        else
            convolveStereo(inputs, outputs);
        return true;
    }

    /// The whole gain goes in before the convolver here, so a change of "Gain" leaves the tail alone.
    void convolveMono(float** inputs, float** outputs, int length) {
        const auto convolvers = slots[0].read();
        ChannelConvolver<Convolver>& convolver = convolvers->front();
        if (convolver.getGain() == 0.0f)
            return;
        const float gain = level * convolver.getGain();
        for (int frame = 0; frame < length; ++frame)
            scratch[frame] = (inputs[kLeft][frame] + inputs[kRight][frame]) * 0.5f * gain;
        convolver.convolveInPlace(scratch);
        std::copy_n(scratch.begin(), length, outputs[kLeft]);
        std::copy_n(scratch.begin(), length, outputs[kRight]);
    }

    /// Each impulse hears one input and feeds both outputs. With "preserveStereo" each side keeps to itself, and the
    /// second impulse is mirrored.
    void convolveStereo(float** inputs, float** outputs) {
        for (int slot = 0; slot < kNumSlots; ++slot) {
            const auto convolvers = slots[slot].read();
            for (int channel = 0; channel < kNumChannels; ++channel) {
                const int side = options.preserveStereo && slot == 1 ? kRight - channel : channel;
                const float* input = inputs[options.preserveStereo ? side : slot];
                (*convolvers)[channel].addTo(outputs[side], input, level, scratch);
            }
        }
    }

    const ConvolverEffectSettings& options = getModule().options;
    std::array<Fendrel::PublishedPointer<ImpulseConvolvers>, kNumSlots> slots;
    std::vector<float> scratch;
    float level = 1.0f;
};

template <typename Head>
std::unique_ptr<Fendrel::IVoiceManager> ConvolverEffect::makeVoicesWithHead() {
    if (!options.useTwoStagesConvolver)
        return makeVoices<Voice<Head>>(*this);
    if (options.useBackgroundThread)
        return makeVoices<Voice<mvnconv::MultiThreadedTwoStageConvolver<Head>>>(*this);
    return makeVoices<Voice<mvnconv::TwoStageConvolver<Head>>>(*this);
}

std::unique_ptr<Fendrel::IVoiceManager> ConvolverEffect::createVoiceManager() {
    return options.useDirectConvolver ? makeVoicesWithHead<mvnconv::DirectConvolver>()
                                      : makeVoicesWithHead<mvnconv::UniformConvolver>();
}

void ConvolverEffect::giveToVoices(int slot, const ImpulseSettings* impulse) {
    forEachVoice<VoiceWithChangeableImpulse>([&](auto& voice) { voice.changeImpulse(slot, impulse); });
}

} // namespace Mvn
