// The four-character words that a plug-in and its host pass beside the interface's own opcodes: through
// effVendorSpecific and audioMasterVendorSpecific, and as fixed answers. Any thread.
#pragma once

#include "platform/vst2/AEffect.h"

/// The unique id of an effect that names none of its own.
constexpr std::int32_t kUnnamedEffectId = fourCharCode("NoEf");
/// The answer to effIdentify.
constexpr std::int32_t kIdentifyAnswer = fourCharCode("NvEf");

/// With `kWheelValue`: the host passes a mouse wheel turn over the editor, its distance in the float argument.
constexpr std::int32_t kWheelRequest = fourCharCode("stCA");
constexpr std::int32_t kWheelValue = fourCharCode("Whee");
/// With `kScaleValue`: a hosting window tells the effect its display scale, in the float argument.
constexpr std::int32_t kScaleRequest = fourCharCode("PreS");
constexpr std::int32_t kScaleValue = fourCharCode("AeCs");

// The exchange between the engine and a standalone host that owns the devices. Every request carries
// `kDeviceHostRequest` as its index and one of the codes below as its value; JSON text travels in the pointer.

/// The index of every request of the exchange, either way.
constexpr std::int32_t kDeviceHostRequest = fourCharCode("MVN?");
/// The answer of a side that understood the request, and filled the pointer where an answer is asked for.
constexpr std::int32_t kDeviceHostReply = fourCharCode("MVN!");
/// The host asks the engine for its content folder.
constexpr std::int32_t kContentFolderQuery = fourCharCode("mvn0");
/// The engine asks the host for its MIDI inputs.
constexpr std::int32_t kMidiInputsQuery = fourCharCode("mvn1");
/// The engine asks the host for its audio devices.
constexpr std::int32_t kAudioDevicesQuery = fourCharCode("mvn3");
/// The engine asks the host for its current device settings.
constexpr std::int32_t kDeviceSettingsQuery = fourCharCode("mvn4");
/// The engine hands the host new device settings.
constexpr std::int32_t kApplyDeviceSettings = fourCharCode("mvn5");
