// The record through which a VST 2.4 host and a plug-in call each other, as it lies in memory on 64-bit systems.
#pragma once

#include "platform/vst2/Opcodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// A four-character constant, first character in the most significant byte.
constexpr std::int32_t fourCharCode(const char (&code)[5]) {
    return code[0] << 24 | code[1] << 16 | code[2] << 8 | code[3];
}

constexpr std::int32_t kVstVersion = 2400;
constexpr std::int32_t kEffectMagic = fourCharCode("VstP");

// The sizes of the caller's text buffers, terminator included.
constexpr std::size_t kVstProgramNameSize = 24;
constexpr std::size_t kVstEffectNameSize = 32;
constexpr std::size_t kVstVendorStringSize = 64;
constexpr std::size_t kVstProductStringSize = 64;
/// The interface promises only 8 bytes for a parameter's name, label and value text. No plug-in keeps to that, so
/// every host in use offers at least this many.
constexpr std::size_t kVstParameterTextSize = 24;

/// Copies as much of `text` as fits with its terminator into a buffer that may be null. A UTF-8 character is never
/// cut in two.
inline void copyVstText(char* buffer, std::string_view text, std::size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0)
        return;
    std::size_t length = std::min(text.size(), bufferSize - 1);
    while (length > 0 && length < text.size() && (text[length] & 0xC0) == 0x80)
        --length;
    buffer[text.copy(buffer, length)] = '\0';
}

enum EffectFlags : std::int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

enum VstPlugCategory : std::int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugCategSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

struct AEffect;

/// The shape of the plug-in's dispatcher and of the host's callback alike.
using VstDispatcher = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                        void* ptr, float opt);
using audioMasterCallback = VstDispatcher;

/// The function that a library exports.
using VstEntry = AEffect*(audioMasterCallback host);

struct AEffect {
    template <typename Sample>
    using Process = void (*)(AEffect*, Sample** inputs, Sample** outputs, std::int32_t frames);

    std::int32_t magic = kEffectMagic;
    VstDispatcher dispatcher = nullptr;
    /// Adds to the outputs. Hosts of version 2.4 do not call it.
    Process<float> process = nullptr;
    void (*setParameter)(AEffect*, std::int32_t index, float value) = nullptr;
    float (*getParameter)(AEffect*, std::int32_t index) = nullptr;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t flags = 0;
    /// These two are the host's to use.
    std::intptr_t resvd1 = 0;
    std::intptr_t resvd2 = 0;
    std::int32_t initialDelay = 0;
    std::int32_t unused[2] = {};
    float ioRatio = 1.0f;
    /// The plug-in's own object.
    void* object = nullptr;
    void* user = nullptr;
    std::int32_t uniqueID = 0;
    std::int32_t version = 0;
    Process<float> processReplacing = nullptr;
    Process<double> processDoubleReplacing = nullptr;
    char future[56] = {};
};

static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56 && offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80 && offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112 && offsetof(AEffect, processReplacing) == 120);
