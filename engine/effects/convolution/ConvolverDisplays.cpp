// What the convolver shows in the editor. GUI thread only.

#include "dsp/maths/VariableShaper.h"
#include "engine/base/display/EnvelopeSampleProvider.h"
#include "engine/effects/convolution/ConvolverEffect.h"
#include "engine/effects/convolution/RawDataSource.h"
#include "engine/project/MvnProject.h"

namespace Mvn {
namespace {

// Serves the editor's drawings of the convolver, each by an index from this list. The envelope is
// computed from the parameters, a file view reads the stored file again through its own loader,
// and a processed view reads the samples of the impulse that the slot holds. The last two find
// their impulse through getImpulse, which takes the effect's lock, and hold it by shared pointer,
// so a load meanwhile cannot free what is being read. File views and processed views must each
// stay in slot order, since slotOf computes the slot from the index.
enum Waveform { kEnvelope, kFile1, kFile2, kProcessed1, kProcessed2, kNumWaveforms };

// File and processed views alternate between the slots: kFile2 gives (2 - 1) % 2 = 1, and
// kProcessed1 gives (3 - 1) % 2 = 0.
int slotOf(int waveform) {
    return (waveform - kFile1) % ConvolverEffect::kNumSlots;
}

// Each call takes the shape from the parameters as they are then, so the curve can follow a
// gesture whose impulse is reloaded only at its end.
class ImpulseEnvelopeProvider final : public Fendrel::EnvelopeSampleProvider {
public:
    ImpulseEnvelopeProvider(const ConvolverEffect& owner, int numPoints)
        : EnvelopeSampleProvider(numPoints), effect(owner) {}

private:
    float shapeStage(Stage stage, float progress) const override {
        const ImpulseShape shape = effect.getImpulseShape();
        return Fendrel::Dsp::variableShaper(progress, stage == Stage::Attack ? shape.attackCurve : shape.fallCurve);
    }

    StageTimes getStageTimes() const override {
        const auto [attack, hold, decay, sustain, release] =
            effect.getOptions().stageSeconds(effect.getImpulseShape().stageTimes);
        return {.attack = attack, .hold = hold, .decay = decay, .sustain = sustain, .release = release};
    }

    float getSustainLevel() const override { return effect.getImpulseShape().sustainLevel; }

    const ConvolverEffect& effect;
};

/// Shows whatever impulse a slot has now, and keeps to one for the length of a drawing.
class ProcessedImpulseProvider final : public Fendrel::SampleProvider {
public:
    ProcessedImpulseProvider(const ConvolverEffect& owner, int shownSlot) : effect(owner), slot(shownSlot) {}

    // Without this hold, a load between two samples could change the length and channel count
    // halfway through a drawing.
    void beginRead() override { drawn = effect.getImpulse(slot); }
    void endRead() override { drawn.reset(); }

    int getNumChannels() const override {
        const auto impulse = current();
        return impulse ? impulse->getNumChannels() : 1;
    }

    std::uint64_t getNumSamples() const override {
        const auto impulse = current();
        return impulse ? impulse->getNumFrames() * impulse->getNumChannels() : 0;
    }

    float getSample(std::uint64_t index) const override {
        const auto impulse = current();
        if (!impulse)
            return 0.0f;
        // Samples are counted interleaved, though the impulse keeps each channel apart: with two
        // channels, index 7 is frame 3 of channel 1.
        const std::uint64_t frame = index / impulse->getNumChannels();
        const auto channel = static_cast<int>(index % impulse->getNumChannels());
        return frame < impulse->getNumFrames() ? impulse->getSamples(channel)[frame] : 0.0f;
    }

private:
    ConvolverEffect::Impulse current() const { return drawn ? drawn : effect.getImpulse(slot); }

    const ConvolverEffect& effect;
    int slot = 0;
    ConvolverEffect::Impulse drawn;
};

std::unique_ptr<Fendrel::SampleProvider> makeFileProvider(const ConvolverEffect& effect, int slot) {
    auto provider = std::make_unique<RawSampleProvider>();
    // The callback keeps this lambda, and its reference to the provider stays good because moving
    // the unique_ptr below does not move the object. The path is looked up at each call, so a
    // later call reads the file that the slot has by then.
    const auto load = [&effect, slot, &file = *provider] {
        const auto impulse = effect.getImpulse(slot);
        return file.load(effect.getProject().getMainFileSystem(), impulse ? impulse->getPath() : std::string());
    };
    provider->setToken(effect.getChangeCounter());
    provider->setChangeCallback([load](Fendrel::SampleProvider&) { load(); });
    // Only this first load decides whether there is a provider; the callback ignores the result of
    // later ones.
    return load() ? std::move(provider) : nullptr;
}

} // namespace

int ConvolverEffect::numWaveforms() const {
    return kNumWaveforms;
}

std::unique_ptr<Fendrel::SampleProvider> ConvolverEffect::getWaveformProvider(int index, int numPoints, int) {
    switch (index) {
    case kEnvelope: {
        auto provider = std::make_unique<ImpulseEnvelopeProvider>(*this, numPoints);
        provider->setToken(getChangeCounter());
        return provider;
    }
    case kFile1:
    case kFile2:
        return makeFileProvider(*this, slotOf(index));
    case kProcessed1:
    case kProcessed2:
        return std::make_unique<ProcessedImpulseProvider>(*this, slotOf(index));
    default:
        return nullptr;
    }
}

std::string ConvolverEffect::getWaveformName(int index) const {
    if (index == kEnvelope)
        return "Envelope";
    // The range is checked before slotOf, which would turn an index of 5 into slot 0 and name the
    // wrong impulse.
    const Impulse impulse = index >= kFile1 && index < kNumWaveforms ? getImpulse(slotOf(index)) : nullptr;
    if (!impulse)
        return {};
    return index >= kProcessed1 ? impulse->getPath() + " (+env)" : impulse->getPath();
}

} // namespace Mvn
