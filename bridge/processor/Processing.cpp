// The bridge's audio path, and preparing for it.
#include "bridge/processor/MVNVSTPluginInstance.h"
#include "platform/vst2/AudioEffect.h"

#include <cfenv>

namespace juce {

// Prepares the effect for playing, runs audio and MIDI through it block by block, and handles
// bypass, reset and tail length. Preparing sends the rate, block size and precision first, then
// makes the buffers, switches the effect on and starts processing. The flag that lets blocks
// through is set last and cleared first on release; until it is set, a block gives silence. The
// four block functions share one template, which differs by sample type just in how it renders.
void MVNVSTPluginInstance::prepareToPlay(double sampleRate, int maxFrames) {
    constexpr int kMinBlockSize = 16;

    setRateAndBufferSizeDetails(sampleRate, maxFrames);
    if (hasOnlyMainBuses())
        sendSpeakerArrangements(*effect, getChannelLayoutOfBus(true, 0), getChannelLayoutOfBus(false, 0));
    transport.prepare(sampleRate);

    if (asksForMidi())
        wantsMidi = true;
    // A rate that no host could mean is not passed on: the effect keeps the one it has.
    if (::AudioEffect::isUsableSampleRate(sampleRate))
        effect->dispatchToEffect(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    effect->dispatchToEffect(effSetBlockSize, 0, std::max(maxFrames, kMinBlockSize));
    if (supportsDoublePrecisionProcessing())
        effect->dispatchToEffect(effSetProcessPrecision, 0, isUsingDoublePrecision() ? 1 : 0);

    const int outputCount = effect->read(&AEffect::numOutputs);
    // One table of pointers serves as inputs and outputs, so it needs the larger count: six for
    // two inputs and six outputs.
    const int channelCount = std::max(effect->read(&AEffect::numInputs), outputCount);
    floatChannels.prepare(channelCount, maxFrames);
    doubleChannels.prepare(channelCount, maxFrames);
    sums.setSize(std::max(outputCount, 1), std::max(maxFrames, 1));
    midiFromEffect.reset();
    // Also for an effect that has not asked for MIDI so far: it may do so as it resumes.
    midiToEffect.prepare();

    // Preparing again without a release does not switch the effect on a second time.
    if (!isPowered)
        setPower(true);
    if (!hasEditor())
        wiggleFirstParameter();
    effect->dispatchToEffect(effStartProcess);
    // Read again because the delay may have changed with the new rate or block size.
    updateLatency();
    isPrepared = true;
}

void MVNVSTPluginInstance::releaseResources() {
    // Cleared before the effect is stopped and the buffers go, so that a block arriving from now
    // on does not render.
    isPrepared = false;
    effect->dispatchToEffect(effStopProcess);
    setPower(false);

    floatChannels.release();
    doubleChannels.release();
    sums.setSize(1, 1);
    midiFromEffect.reset();
    midiToEffect.release();
}

void MVNVSTPluginInstance::reset() {
    if (!isPowered)
        return;
    // Off and on again makes the effect drop what it still holds, such as tails. One that is off
    // is left off.
    setPower(false);
    setPower(true);
}

void MVNVSTPluginInstance::setPower(bool isOn) {
    effect->dispatchToEffect(effMainsChanged, 0, isOn ? 1 : 0);
    isPowered = isOn;
}

/// An effect without an editor may not work out its settings before a parameter has moved.
void MVNVSTPluginInstance::wiggleFirstParameter() {
    if (AudioProcessorParameter* const first = getParameters()[0]) {
        const float value = first->getValue();
        // Moves to the far end, so that the value really changes: 0.3 goes to 1 and back, 0.7 to 0
        // and back.
        first->setValue(value < 0.5f ? 1.0f : 0.0f);
        first->setValue(value);
    }
}

template <typename Sample>
void MVNVSTPluginInstance::processAudio(AudioBuffer<Sample>& buffer, MidiBuffer& midi, bool isBypassed) {
    // Without a bypass of the effect's own, JUCE's default handling takes the block and the effect
    // is not called at all.
    if (isBypassed && !supportsSoftBypass)
        return AudioProcessor::processBlockBypassed(buffer, midi);

    // What the effect sends from here on, as it is bypassed too, comes with this block.
    midiFromEffect.beginBlock();
    if (supportsSoftBypass)
        updateSoftBypass(isBypassed);

    const int frames = buffer.getNumSamples();
    const auto record = effect->visit();
    if (record && isPrepared) {
        // Time and MIDI have to be there before rendering, as the effect reads the time through
        // its host callback while it works on the block.
        transport.update(getPlayHead());
        if (wantsMidi)
            effect->dispatchWithoutLock(effProcessEvents, 0, 0, midiToEffect.translate(midi, frames));
        std::feclearexcept(FE_ALL_EXCEPT);
        render(*record, buffer);
    } else {
        // The buffer may have fewer channels than the layout, so the smaller count is the limit.
        for (int channel = 0; channel < std::min(getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
            buffer.clear(channel, 0, frames);
    }
    // Comes last because the effect may send events from inside its render call.
    midiFromEffect.moveTo(midi);
}

void MVNVSTPluginInstance::render(AEffect& record, AudioBuffer<float>& buffer) {
    const int frames = buffer.getNumSamples();
    float** const channels = floatChannels.pointAt(buffer);
    if ((record.flags & effFlagsCanReplacing) != 0)
        return record.processReplacing(&record, channels, channels, frames);

    constexpr bool kAvoidReallocating = true;
    sums.setSize(sums.getNumChannels(), frames, false, false, kAvoidReallocating);
    // The older process call adds to its outputs, so the sums must start at zero. They are
    // separate from the buffer because its channels are still being read as inputs.
    sums.clear();
    record.process(&record, channels, const_cast<float**>(sums.getArrayOfWritePointers()), frames);
    for (int channel = 0; channel < std::min(record.numOutputs, sums.getNumChannels()); ++channel)
        std::copy_n(sums.getReadPointer(channel), frames, channels[channel]);
}

void MVNVSTPluginInstance::render(AEffect& record, AudioBuffer<double>& buffer) {
    double** const channels = doubleChannels.pointAt(buffer);
    // Without this function the buffer is left as it came.
    if (record.processDoubleReplacing != nullptr)
        record.processDoubleReplacing(&record, channels, channels, buffer.getNumSamples());
}

void MVNVSTPluginInstance::updateSoftBypass(bool isBypassed) {
    // The parameter may be switched off while the host goes on sending bypassed blocks; it is then
    // switched on again. The reverse is left alone: switched on during normal blocks, it stays on.
    const bool wasSwitchedOffMeanwhile = isBypassed && bypassParameter->getValue() == 0.0f;
    if (isBypassed != wasBypassed || wasSwitchedOffMeanwhile)
        bypassParameter->setValue(isBypassed ? 1.0f : 0.0f);
    wasBypassed = isBypassed;
}

void MVNVSTPluginInstance::processBlock(AudioBuffer<float>& buffer, MidiBuffer& midi) {
    processAudio(buffer, midi, false);
}

void MVNVSTPluginInstance::processBlock(AudioBuffer<double>& buffer, MidiBuffer& midi) {
    processAudio(buffer, midi, false);
}

void MVNVSTPluginInstance::processBlockBypassed(AudioBuffer<float>& buffer, MidiBuffer& midi) {
    processAudio(buffer, midi, true);
}

void MVNVSTPluginInstance::processBlockBypassed(AudioBuffer<double>& buffer, MidiBuffer& midi) {
    processAudio(buffer, midi, true);
}

AudioProcessorParameter* MVNVSTPluginInstance::getBypassParameter() const {
    return supportsSoftBypass ? bypassParameter.get() : nullptr;
}

double MVNVSTPluginInstance::getTailLengthSeconds() const {
    if (effect->hasFlags(effFlagsNoSoundInStop))
        return 0.0;
    const std::intptr_t frames = effect->dispatchToEffect(effGetTailSize);
    // The largest 32-bit value or more stands for an endless tail. Otherwise 22050 frames at 44100
    // Hz give 0.5 seconds, and no frames or no rate give 0.
    if (frames >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<double>::infinity();
    return frames > 0 && getSampleRate() > 0 ? static_cast<double>(frames) / getSampleRate() : 0.0;
}

bool MVNVSTPluginInstance::supportsDoublePrecisionProcessing() const {
    return effect->hasFlags(effFlagsCanReplacing | effFlagsCanDoubleReplacing);
}

} // namespace juce
