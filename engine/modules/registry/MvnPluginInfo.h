#pragma once

// What the engine knows about each type of module before one exists. Constant, so any thread may read it.

#include <cstdint>
#include <span>
#include <string_view>

namespace Mvn {

/// The kind of rack that a type goes into. `Structure` is the instrument and its layers, which no factory makes.
enum class ModuleKind { Oscillator, Effect, Modulator, MidiPlayer, Utility, Structure };

/// The bits of a descriptor's flag word, written `Global | WantsTransport`.
enum class ModuleFlag : std::int32_t {
    InstrumentMark = 0x1,          ///< set on the instrument's descriptor alone; nothing reads it
    Unread2 = 0x2,                 ///< set on most descriptors; nothing reads it
    Unread4 = 0x4,                 ///< set on most descriptors but the oscillators'; nothing reads it
    PerVoice = 0x8,                ///< may run at processing level 0
    Global = 0x10,                 ///< may run at processing levels 1 and 2
    Unread20 = 0x20,               ///< set on some effects; nothing reads it
    ReceivesMidi = 0x40,           ///< its owner passes MIDI on to it
    FxBus = 0x80,                  ///< joins the instrument's list of buses
    AcceptsFeedbackPlugin = 0x100, ///< can host an effect in its feedback path
    AnalysisOnly = 0x200,          ///< a chain does not use its output as audio
    ProcessesWhenBypassed = 0x400, ///< gets `processWhenBypassed` while bypassed
    WantsIdle = 0x800,             ///< gets `handleEngineEvent` at every idle tick of the GUI thread
    WantsTransport = 0x1000,       ///< is told when the host's transport starts and stops
};

constexpr std::int32_t flagWord(ModuleFlag flag) {
    return static_cast<std::int32_t>(flag);
}
constexpr std::int32_t operator|(std::int32_t word, ModuleFlag flag) {
    return word | flagWord(flag);
}
constexpr std::int32_t operator|(ModuleFlag first, ModuleFlag second) {
    return flagWord(first) | second;
}

struct MvnPluginInfo {
    ModuleKind kind = ModuleKind::Structure;
    std::string_view typeId{};
    std::string_view displayName{};
    std::string_view category{};
    std::int32_t flags = 0;
    std::int64_t panelVersion = 0;
    float cpuCostWeight = 0.1f;

    constexpr bool has(ModuleFlag flag) const { return (flags & flagWord(flag)) != 0; }
};

/// The descriptors of all built-in types.
std::span<const MvnPluginInfo> getPluginInfos();

/// The descriptor of a built-in type. Asking for any other id is a programming error and throws.
const MvnPluginInfo& getPluginInfo(std::string_view typeId);

} // namespace Mvn
