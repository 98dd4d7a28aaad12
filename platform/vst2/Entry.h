// What the exported function of a VST 2.4 library does, on the host's thread.
#pragma once

#include "platform/vst2/AudioEffect.h"

using EffectFactory = AudioEffect*(audioMasterCallback host);

/// The record of a new plug-in, which the host owns from here on. Null when the host names no interface version, or
/// when `create` fails or throws.
AEffect* enterPlugin(audioMasterCallback host, EffectFactory* create) noexcept;

#ifdef _WIN32
#define VST_EXPORT extern "C" __declspec(dllexport)
#else
#define VST_EXPORT extern "C" __attribute__((visibility("default")))
#endif
