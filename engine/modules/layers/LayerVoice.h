#pragma once

// One note of a layer. It mixes its oscillators, runs its effects over the mix, and adds that to the layer's output
// under the main envelope and its fades. Audio thread, or under the edit lock.

#include "engine/modules/kinds/OscVoice.h"
#include "engine/modules/layers/MacroVoice.h"
#include "engine/modules/layers/MvnLayer.h"

namespace Mvn {

class LayerVoice final : public VoiceOf<MvnLayer, MacroVoice<>>, public GlobalPitchSource {
public:
    using VoiceOf::VoiceOf;

    void prepare() override;
    void start() override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    bool process(float** inputs, float** outputs, int offset, int count) override;

    void startFadeOut(float rate) override;
    /// Brings a suspended voice back.
    void resetFade() override;
    /// Fades out as a stolen voice does, unless it is on its way out already.
    void giveWay();

    void subVoiceStopped(IVoice* voice) override;
    void subVoiceDeleted(IVoice* voice) override;
    void forgetMainEnvelope() { mainEnvelopeVoice = nullptr; }

    float getGlobalTranspose() const override;
    float getGlobalFineTune() const override;
    float getGlobalPitchShift() const override;

    template <typename Visit>
    void forEachOscillator(Visit visit) const {
        for (MvnVoice* voice : sourceVoices)
            visit(static_cast<OscVoice&>(*voice));
    }

private:
    SubVoiceRacks getRacks() const override;
    MvnVoice* findOwnVoice(std::uint64_t instanceNumber) override;
    void startSubVoices() override;
    void noteOffSubVoices(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void stopSubVoices() override;
    void linkSubVoiceModulation() override;

    void forgetSubVoice(const IVoice* voice);
    /// From -1 to 1.
    float getGlobalOffset(int parameter) const;
    float getEnvelopeValue() const;
    /// 0 for a time of 0.
    float fadeRateOver(float timeMs) const;

    void renderSubVoices(float** mix, float** work, int count);
    template <bool FadingIn, bool Fading>
    void addToOutputs(float* const* mix, float** outputs, int offset, int count, float levelStep);

    const LayerSettings& settings = getModule().getLayerSettings();
    MvnVoice* globalOscVoice = nullptr;
    ModulatorVoice* mainEnvelopeVoice = nullptr;
    Fendrel::Dsp::CountedRamp noteFadeIn;
    /// Where the main envelope stood at the end of the last block.
    float envelopeLevel = 0.0f;
    /// What this voice last added to the outputs.
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
};

} // namespace Mvn
