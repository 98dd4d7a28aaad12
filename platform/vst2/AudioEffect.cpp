#include "platform/vst2/AudioEffect.h"
#include "platform/vst2/VendorCodes.h"

#include <cmath>
#include <utility>

/// The functions in the record. Each is the last place at which an exception can be stopped.
struct AudioEffect::HostEntries {
    static AudioEffect& objectOf(AEffect* effect) { return *static_cast<AudioEffect*>(effect->object); }

    template <typename Call>
    static auto guarded(Call call) noexcept {
        try {
            return call();
        } catch (...) {
            return decltype(call())();
        }
    }

    static std::intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                  void* ptr, float opt) {
        AudioEffect& object = objectOf(effect);
        const std::intptr_t result = guarded([&] { return object.dispatcher(opcode, index, value, ptr, opt); });
        if (opcode != effClose)
            return result;
        delete &object;
        return 1;
    }

    static void setParameter(AEffect* effect, std::int32_t index, float value) {
        AudioEffect& object = objectOf(effect);
        if (object.isParameter(index) && !std::isnan(value))
            guarded([&] { object.setParameterFromHost(index, value); });
    }

    static float getParameter(AEffect* effect, std::int32_t index) {
        AudioEffect& object = objectOf(effect);
        return object.isParameter(index) ? guarded([&] { return object.getParameter(index); }) : 0.0f;
    }

    static void processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
        if (frames <= 0)
            return;
        try {
            objectOf(effect).processReplacing(inputs, outputs, frames);
        } catch (...) {
            for (std::int32_t channel = 0; outputs != nullptr && channel < effect->numOutputs; ++channel)
                if (outputs[channel] != nullptr)
                    std::fill_n(outputs[channel], frames, 0.0f);
        }
    }

    /// An old host may call the accumulating entry without looking. It gets nothing added.
    static void process(AEffect*, float**, float**, std::int32_t) {}
};

AudioEffect::AudioEffect(audioMasterCallback host, std::int32_t numPrograms, std::int32_t numParams)
    : audioMaster(host) {
    cEffect.dispatcher = HostEntries::dispatch;
    cEffect.process = HostEntries::process;
    cEffect.setParameter = HostEntries::setParameter;
    cEffect.getParameter = HostEntries::getParameter;
    cEffect.processReplacing = HostEntries::processReplacing;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.object = this;
    cEffect.uniqueID = kUnnamedEffectId;
    cEffect.version = 1;
}

AudioEffect::~AudioEffect() = default;

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt) {
    char* const text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effMainsChanged:
        value != 0 ? resume() : suspend();
        return 0;
    case effSetSampleRate:
        if (isUsableSampleRate(opt))
            setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value > 0 && std::in_range<std::int32_t>(value))
            setBlockSize(static_cast<std::int32_t>(value));
        return 0;
    case effSetProgram:
        if (value >= 0 && value < cEffect.numPrograms)
            setProgram(static_cast<std::int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text != nullptr)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text != nullptr) {
            text[0] = '\0';
            getProgramName(text);
        }
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        return dispatchParameterText(opcode, index, text);
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
        return dispatchEditor(opcode, ptr);
    case effIdentify:
        return kIdentifyAnswer;
    case effGetChunk:
        return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        if (value < 0 || !std::in_range<std::int32_t>(value) || (ptr == nullptr && value > 0))
            return 0;
        return setChunk(ptr, static_cast<std::int32_t>(value), index != 0);
    default:
        return 0;
    }
}

std::intptr_t AudioEffect::dispatchParameterText(std::int32_t opcode, std::int32_t index, char* text) {
    if (text == nullptr)
        return 0;
    text[0] = '\0';
    if (!isParameter(index))
        return 0;

    if (opcode == effGetParamName)
        getParameterName(index, text);
    else if (opcode == effGetParamLabel)
        getParameterLabel(index, text);
    else
        getParameterDisplay(index, text);
    return 0;
}

std::intptr_t AudioEffect::dispatchEditor(std::int32_t opcode, void* ptr) {
    if (!editor)
        return 0;
    switch (opcode) {
    case effEditGetRect:
        return ptr != nullptr && editor->getRect(static_cast<ERect**>(ptr));
    case effEditOpen:
        return editor->open(ptr);
    case effEditClose:
        editor->close();
        return 0;
    default:
        editor->idle();
        return 0;
    }
}

void AudioEffect::setParameterAutomated(std::int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setEditor(std::unique_ptr<AEffEditor> newEditor) {
    editor = std::move(newEditor);
    setFlag(effFlagsHasEditor, editor != nullptr);
}

std::intptr_t AudioEffect::callHost(HostOpcode opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt) {
    const audioMasterCallback host = audioMaster;
    return host != nullptr ? host(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag(EffectFlags flag, bool isSet) {
    cEffect.flags = isSet ? cEffect.flags | flag : cEffect.flags & ~flag;
}
