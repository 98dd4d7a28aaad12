// An effect's state in the bank (fxb) and program (fxp) formats of VST 2.4. For the host's control threads.
#pragma once

#include "bridge/effect/HostedEffect.h"

namespace Bridge {

/// The numbers are the index of `effGetChunk` and `effSetChunk`.
enum class StateKind { kBank = 0, kProgram = 1 };

juce::MemoryBlock saveToFXBFile(const HostedEffect& effect, StateKind kind);

/// Takes either kind. An image that is refused changes nothing.
bool loadFromFXBFile(const HostedEffect& effect, std::string_view image);

} // namespace Bridge
