// The base of a VST 2.4 plug-in: it owns the record that the host holds and turns the host's calls into virtual ones.
// Nothing that those throw reaches the host. Hosts make most calls from whichever thread they like.
#pragma once

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AEffect.h"

#include <atomic>
#include <memory>

class AudioEffect {
public:
    AudioEffect(audioMasterCallback host, std::int32_t numPrograms, std::int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    /// After `effClose` has been answered, the object is deleted. A call that lacks the pointer it needs answers 0.
    virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    /// Called with at least one frame. If it throws, the outputs are zeroed.
    virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames) = 0;

    /// Twice the fastest rate that any audio interface runs at. Lines that hold seconds of sound, at the rate of the
    /// shell's deepest oversampling, would count frames beyond the range of `int` long before 100 times this.
    static constexpr double kHighestSampleRate = 1536000.0;
    /// Above 0 and at most `kHighestSampleRate`; NaN is not.
    static bool isUsableSampleRate(double rate) { return rate > 0.0 && rate <= kHighestSampleRate; }

    /// The host's own calls arrive only with a usable rate, and a size above 0.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(std::int32_t frames) { blockSize = frames; }
    float getSampleRate() const { return sampleRate; }
    std::int32_t getBlockSize() const { return blockSize; }

    // The host's own calls arrive only with an index below the parameter count, and never with NaN. Text buffers hold
    // `kVstParameterTextSize` bytes and are empty on arrival.
    virtual void setParameterFromHost(std::int32_t index, float value) { setParameter(index, value); }
    virtual void setParameter(std::int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(std::int32_t /*index*/) { return 0.0f; }
    virtual void getParameterName(std::int32_t /*index*/, char* /*text*/) {}
    virtual void getParameterLabel(std::int32_t /*index*/, char* /*text*/) {}
    virtual void getParameterDisplay(std::int32_t /*index*/, char* /*text*/) {}
    /// Sets a parameter and tells the host.
    virtual void setParameterAutomated(std::int32_t index, float value);

    virtual void setProgram(std::int32_t program) { currentProgram = program; }
    virtual std::int32_t getProgram() { return currentProgram; }
    virtual void setProgramName(const char* /*name*/) {}
    virtual void getProgramName(char* /*name*/) {}

    /// Points `data` at bytes that stay valid until the next call, and returns their number.
    virtual std::int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual std::int32_t setChunk(const void* /*data*/, std::int32_t /*byteSize*/, bool /*isPreset*/) { return 0; }

    AEffEditor* getEditor() const { return editor.get(); }
    void setEditor(std::unique_ptr<AEffEditor> newEditor);

    std::intptr_t callHost(HostOpcode opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f);

protected:
    void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(std::int32_t count) { cEffect.numInputs = count; }
    void setNumOutputs(std::int32_t count) { cEffect.numOutputs = count; }
    void setInitialDelay(std::int32_t frames) { cEffect.initialDelay = frames; }
    void setFlag(EffectFlags flag, bool isSet);
    /// From now on `callHost` answers 0 and reaches nobody.
    void disconnectFromHost() { audioMaster = nullptr; }
    bool isParameter(std::int32_t index) const { return index >= 0 && index < cEffect.numParams; }

    AEffect cEffect;

private:
    struct HostEntries;

    std::intptr_t dispatchParameterText(std::int32_t opcode, std::int32_t index, char* text);
    std::intptr_t dispatchEditor(std::int32_t opcode, void* ptr);

    std::atomic<audioMasterCallback> audioMaster = nullptr;
    std::unique_ptr<AEffEditor> editor;
    std::atomic<float> sampleRate = 44100.0f;
    std::atomic<std::int32_t> blockSize = 1024;
    std::atomic<std::int32_t> currentProgram = 0;
};
