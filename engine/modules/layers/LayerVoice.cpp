/*
 * Renders a note block by block: process() lets renderSubVoices() fill the layer's shared scratch
 * buffers, then addToOutputs() adds the result under a gain that ramps from the previous envelope
 * value to the current one. noteOn() looks up the main envelope among the modulator voices;
 * without one the level stays at 1 and noteOff() has to start a fade itself. The pointers to the
 * envelope and to the global oscillator voice are cleared when those voices stop or are deleted.
 * With fast stealing, a voice ends at once and hands its last output values to the layer's
 * StealTail.
 */
#include "engine/modules/layers/LayerVoice.h"

#include "engine/modules/layers/LayerGlobalOscParameters.h"

#include <algorithm>
#include <cmath>

namespace Mvn {
namespace {

constexpr int kNumChannels = 2;
/// Below this step per frame the main envelope stands still.
constexpr float kRestingLevelStep = 1e-7f;

float semitonesOf(float offset, std::int64_t range, bool quantize) {
    const float semitones = offset * static_cast<float>(range);
    return quantize ? std::floor(semitones + 0.5f) : semitones;
}

void clear(float** buffers, int count) {
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::fill_n(buffers[channel], count, 0.0f);
}

/// False once the oscillator has finished.
bool addOscillator(OscVoice& voice, float** mix, float** work, int count) {
    // A skipped oscillator has not finished, so it keeps its place in the list.
    if (voice.isSilentAndSkippable())
        return true;
    voice.updateFrequency();

    MvnVoice* const insert = voice.getRunningFeedbackVoice();
    if (!insert)
        return voice.process(mix, mix, 0, count);

    // The insert must hear this oscillator alone. Run over the mix, it would also process the
    // oscillators added before.
    clear(work, count);
    const bool sounding = voice.process(work, work, 0, count);
    insert->process(work, work, 0, count);
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::transform(mix[channel], mix[channel] + count, work[channel], mix[channel], std::plus{});
    // The oscillator alone decides whether its place is kept; the insert's result does not count.
    return sounding;
}

} // namespace

void LayerVoice::prepare() {
    MacroVoice::prepare();
    setStealFadeRate(fadeRateOver(settings.stealVoiceFadeOutTimeMs));
}

void LayerVoice::start() {
    MacroVoice::start();
    // Voices come from a pool, and the level and last samples of an earlier note must not end up
    // in the tail of this one.
    envelopeLevel = lastLeft = lastRight = 0.0f;
}

void LayerVoice::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    MvnLayer& layer = getModule();
    const float fadeInFrames = getSampleRate() * fadeInSeconds(getVoiceParameter(MvnLayer::kFadeIn));
    noteFadeIn.start(0.0f, 1.0f, static_cast<int>(fadeInFrames));

    // Cleared first, so that a note whose search below finds no envelope does not keep the one of
    // an earlier note.
    mainEnvelopeVoice = nullptr;
    MacroVoice::noteOn(channel, note, velocity);
    for (MvnVoice* voice : modulatorVoices) {
        if (&voice->getModule() == layer.getMainEnvelope())
            mainEnvelopeVoice = static_cast<ModulatorVoice*>(voice);
    }

    // The envelope runs one period ahead, so that the first block already ramps towards its next value.
    envelopeLevel = getEnvelopeValue();
    // Comes after the level was read. The other way round, the first block would start at the
    // value it is meant to ramp towards.
    if (mainEnvelopeVoice)
        mainEnvelopeVoice->sourceHook();

    // A note that started no oscillator does not cut off the other layers of the zone.
    if (layer.getExclusiveZone() != 0 && !sourceVoices.empty())
        layer.getOwnerInstrument().fadeOutExclusiveZone(layer);
}

void LayerVoice::noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    MacroVoice::noteOff(channel, note, velocity);
    // Without an envelope nothing else lowers the level on release. With a time of 0 there is no
    // fade, and the note lasts until its oscillators finish.
    if (!mainEnvelopeVoice && settings.noEnvFadeoutTimeMs > 0.0f)
        startFadeOut(fadeRateOver(settings.noEnvFadeoutTimeMs));
}

SubVoiceRacks LayerVoice::getRacks() const {
    const MvnLayer& layer = getModule();
    return {.sources = &layer.oscillators,
            .effects = &layer.perVoiceEffects,
            .modulators = &layer.perVoiceModulators,
            .globalModulators = &layer.globalModulators};
}

MvnVoice* LayerVoice::findOwnVoice(std::uint64_t instanceNumber) {
    // Not this voice: links to the layer's own parameters act on the layer as a whole.
    return globalOscVoice ? globalOscVoice->findVoiceOfPlugin(instanceNumber) : nullptr;
}

void LayerVoice::startSubVoices() {
    // Started ahead of the oscillators, since getGlobalOffset() reports 0 for as long as this
    // voice is missing.
    LayerGlobalOscParameters* const globalOsc = getModule().getGlobalOscParameters();
    globalOscVoice = globalOsc ? startSubVoice(*globalOsc) : nullptr;
    MacroVoice::startSubVoices();
}

void LayerVoice::noteOffSubVoices(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    MacroVoice::noteOffSubVoices(channel, note, velocity);
    if (globalOscVoice)
        globalOscVoice->noteOff(channel, note, velocity);
}

void LayerVoice::stopSubVoices() {
    // The pointer is cleared before the release, so that a callback into forgetSubVoice() would
    // find nothing left to clear.
    if (MvnVoice* voice = std::exchange(globalOscVoice, nullptr))
        releaseSubVoice(*voice);
    MacroVoice::stopSubVoices();
    mainEnvelopeVoice = nullptr;
}

void LayerVoice::linkSubVoiceModulation() {
    MacroVoice::linkSubVoiceModulation();
    if (globalOscVoice)
        globalOscVoice->applyModulation();
}

void LayerVoice::subVoiceStopped(IVoice* voice) {
    forgetSubVoice(voice);
    MacroVoice::subVoiceStopped(voice);
}

void LayerVoice::subVoiceDeleted(IVoice* voice) {
    forgetSubVoice(voice);
    MacroVoice::subVoiceDeleted(voice);
}

// Compares addresses and does not touch the voice, which may be in the middle of its deletion.
void LayerVoice::forgetSubVoice(const IVoice* voice) {
    if (voice == globalOscVoice)
        globalOscVoice = nullptr;
    if (voice == mainEnvelopeVoice)
        mainEnvelopeVoice = nullptr;
}

float LayerVoice::getGlobalOffset(int parameter) const {
    // Maps the parameter's 0 to 1 onto -1 to 1, with 0.5 as the neutral centre. Without a global
    // voice the result is that same neutral 0.
    return globalOscVoice ? 2.0f * globalOscVoice->getVoiceParameter(parameter) - 1.0f : 0.0f;
}

float LayerVoice::getGlobalTranspose() const {
    return semitonesOf(getGlobalOffset(MvnOsc::kPitch), settings.globalTransposeRange,
                       settings.quantizeGlobalTranspose);
}

float LayerVoice::getGlobalFineTune() const {
    // In semitones: a parameter of 0.75 is an offset of 0.5, which makes 0.25, or 25 cents, in the
    // narrow range.
    return getGlobalOffset(MvnOsc::kTune) * (settings.fineTuneRange50 ? 0.5f : 1.0f);
}

float LayerVoice::getGlobalPitchShift() const {
    return semitonesOf(getGlobalOffset(MvnOsc::kPitchShift), settings.globalPitchShiftRange,
                       settings.quantizeGlobalPitch);
}

float LayerVoice::getEnvelopeValue() const {
    return mainEnvelopeVoice ? mainEnvelopeVoice->getOutputValue(0) : 1.0f;
}

float LayerVoice::fadeRateOver(float timeMs) const {
    // The share of full gain to lose per frame. At 48 kHz, 3 ms are 144 frames, and 1000 / (48000
    // * 3) is 1 / 144.
    return timeMs > 0.0f ? 1000.0f / (getSampleRate() * timeMs) : 0.0f;
}

void LayerVoice::giveWay() {
    if (!isFadingOut())
        startFadeOut(getStealFadeRate());
}

void LayerVoice::startFadeOut(float rate) {
    // At an envelope level of 0 there is nothing to hear, so no time is spent on a fade and no
    // tail is left.
    if (envelopeLevel == 0.0f)
        rate = 0.0f;

    if (!settings.fastVoiceStealing) {
        MacroVoice::startFadeOut(rate);
    } else if (!isSilenced()) {
        // From here on process() returns false, and the check above keeps a second call from
        // adding the same tail twice.
        markFadeFinished();
        if (rate != 0.0f)
            getModule().stealTail.take(lastLeft, lastRight, rate);
    }
}

void LayerVoice::resetFade() {
    MacroVoice::resetFade();
    tuningChanged(); // It has missed the bends since it was suspended.
    if (settings.restoredVoiceFadeinTimeMs > 0.0f)
        startFadeIn(fadeRateOver(settings.restoredVoiceFadeinTimeMs));
}

bool LayerVoice::process(float**, float** outputs, int offset, int count) {
    if (isSilenced())
        return false;

    Fendrel::IBlockSizeBuffers& scratch = getModule().getSharedScratchBuffers();
    count = std::min(count, scratch.getBlockSize());
    // An empty block does not end the note. Returning here also keeps the division by `count` and
    // the index `count - 1` further down valid.
    if (count <= 0)
        return true;
    // The scratch needs four channels: the first two hold the mix, the next two the work buffers
    // for oscillators with an insert.
    float** const mix = scratch.getChannels();
    scratch.markAllWritten();
    renderSubVoices(mix, mix + kNumChannels, count);

    const float targetLevel = getEnvelopeValue();
    // From 0.5 to 1 over 100 frames the step is 0.005. The last frame gets 0.995 and the next
    // block starts at 1, so no value is played twice.
    const float levelStep = (targetLevel - envelopeLevel) / static_cast<float>(count);
    // Indexed by whether the note's own fade-in runs and whether a fade is active, so that the
    // loop over the frames tests neither. A negative rate, as in the fade-in of a restored voice,
    // also counts as a fade.
    constexpr decltype(&LayerVoice::addToOutputs<false, false>) kKernels[2][2] = {
        {&LayerVoice::addToOutputs<false, false>, &LayerVoice::addToOutputs<false, true>},
        {&LayerVoice::addToOutputs<true, false>, &LayerVoice::addToOutputs<true, true>},
    };
    (this->*kKernels[noteFadeIn.isRunning()][getFadeRate() != 0.0f])(mix, outputs, offset, count, levelStep);
    envelopeLevel = targetLevel;

    // An envelope that ends within a block still needs that block to ramp to its final value. The
    // voice finishes in a later block, when the step is practically 0.
    if (mainEnvelopeVoice && mainEnvelopeVoice->isSilenced() && std::abs(levelStep) < kRestingLevelStep)
        markFadeFinished();
    return !sourceVoices.empty() && !isSilenced();
}

void LayerVoice::renderSubVoices(float** mix, float** work, int count) {
    clear(mix, count);
    // An oscillator that has finished gives its place to the last one, which comes next.
    for (std::size_t i = 0; i < sourceVoices.size();) {
        auto& voice = static_cast<OscVoice&>(*sourceVoices[i]);
        if (addOscillator(voice, mix, work, count)) {
            ++i;
        } else {
            // `voice` refers to the oscillator and not to its slot, so it stays valid for the
            // release, which comes once the list no longer holds it.
            sourceVoices[i] = sourceVoices.back();
            sourceVoices.pop_back();
            releaseSubVoice(voice);
        }
    }
    // The effects work in place, so each one takes the output of the one before it.
    for (MvnVoice* voice : effectVoices)
        voice->process(mix, mix, 0, count);
}

template <bool FadingIn, bool Fading>
void LayerVoice::addToOutputs(float* const* mix, float** outputs, int offset, int count, float levelStep) {
    const float* __restrict const mixLeft = mix[0];
    const float* __restrict const mixRight = mix[1];
    float* const left = outputs[0] + offset;
    float* const right = outputs[1] + offset;
    const float startLevel = envelopeLevel;

    float gain = 0.0f;
    for (int i = 0; i < count; ++i) {
        // Worked out from the frame index and not summed up, so rounding errors do not pile up
        // over a long block.
        gain = startLevel + levelStep * static_cast<float>(i);
        if constexpr (FadingIn)
            gain *= noteFadeIn.next();
        if constexpr (Fading)
            gain *= nextFadeGain();
        left[i] += gain * mixLeft[i];
        right[i] += gain * mixRight[i];
    }
    // Kept with all gains applied, so that a tail taken by startFadeOut() continues from the level
    // last heard.
    lastLeft = gain * mixLeft[count - 1];
    lastRight = gain * mixRight[count - 1];
}

} // namespace Mvn
