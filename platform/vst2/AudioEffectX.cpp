#include "platform/vst2/AudioEffectX.h"

#include <utility>

namespace {

VstKeyCode keyCodeOf(std::int32_t character, std::intptr_t virtualKey, float modifiers) {
    const bool hasModifiers = modifiers >= 0.0f && modifiers <= 255.0f;
    return {.character = character,
            .virt = static_cast<std::uint8_t>(virtualKey),
            .modifier = hasModifiers ? static_cast<std::uint8_t>(modifiers) : std::uint8_t{0}};
}

} // namespace

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                       float opt) {
    AEffEditor* const view = getEditor();
    switch (opcode) {
    case effCanBeAutomated:
        return isParameter(index) && canParameterBeAutomated(index);
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0);
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effGetTailSize:
        return getGetTailSize();
    case effIdle:
        return fxIdle();
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
        return view != nullptr && view->onKeyDown(keyCodeOf(index, value, opt));
    case effEditKeyUp:
        return view != nullptr && view->onKeyUp(keyCodeOf(index, value, opt));
    case effSetEditKnobMode:
        return view != nullptr && view->setKnobMode(static_cast<std::int32_t>(value));
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        if (opcode < effProcessEvents)
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
        return ptr != nullptr ? dispatchWithPointer(opcode, index, value, ptr) : 0;
    }
}

std::intptr_t AudioEffectX::dispatchWithPointer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                                void* ptr) {
    char* const text = static_cast<char*>(ptr);
    switch (opcode) {
    case effProcessEvents:
        return processEvents(static_cast<const VstEvents*>(ptr));
    case effString2Parameter:
        return isParameter(index) && string2parameter(index, text);
    case effGetParameterProperties:
        return isParameter(index) && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr));
    case effGetProgramNameIndexed:
        return getProgramNameIndexed(static_cast<std::int32_t>(value), index, text);
    case effGetInputProperties:
        return index >= 0 && getInputProperties(index, static_cast<VstPinProperties*>(ptr));
    case effGetOutputProperties:
        return index >= 0 && getOutputProperties(index, static_cast<VstPinProperties*>(ptr));
    case effSetSpeakerArrangement:
        return value != 0 && setSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                                   static_cast<const VstSpeakerArrangement*>(ptr));
    case effGetSpeakerArrangement:
        return value != 0 && getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                                   static_cast<VstSpeakerArrangement**>(ptr));
    case effGetEffectName:
        return getEffectName(text);
    case effGetVendorString:
        return getVendorString(text);
    case effGetProductString:
        return getProductString(text);
    case effCanDo:
        return canDo(text);
    default:
        return 0;
    }
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    *input = nullptr;
    *output = nullptr;
    return false;
}

VstPlugCategory AudioEffectX::getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

const VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter) {
    return reinterpret_cast<const VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

std::int32_t AudioEffectX::canHostDo(const char* text) {
    return static_cast<std::int32_t>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

std::string AudioEffectX::getHostProductString() {
    // Four times what the host may write, for those that do not count.
    char text[4 * kVstProductStringSize] = {};
    callHost(audioMasterGetProductString, 0, 0, text);
    return {text, std::find(std::begin(text), std::end(text), '\0')};
}

float AudioEffectX::updateSampleRate() {
    if (const std::intptr_t rate = callHost(audioMasterGetSampleRate); isUsableSampleRate(static_cast<double>(rate)))
        AudioEffect::setSampleRate(static_cast<float>(rate));
    return getSampleRate();
}

std::int32_t AudioEffectX::updateBlockSize() {
    if (const std::intptr_t frames = callHost(audioMasterGetBlockSize);
        frames > 0 && std::in_range<std::int32_t>(frames))
        AudioEffect::setBlockSize(static_cast<std::int32_t>(frames));
    return getBlockSize();
}
