// How the VST 2.4 binary interface describes pins, speakers and parameters.
#pragma once

#include <cstddef>
#include <cstdint>

enum VstPinFlags : std::int32_t { kVstPinIsActive = 1 << 0, kVstPinIsStereo = 1 << 1, kVstPinUseSpeaker = 1 << 2 };

struct VstPinProperties {
    char label[64] = {};
    std::int32_t flags = 0;
    std::int32_t arrangementType = 0;
    char shortLabel[8] = {};
    char future[48] = {};
};

enum VstSpeakerType : std::int32_t {
    kSpeakerUndefined = 0x7FFFFFFF,
    kSpeakerM = 0,
    kSpeakerL,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2,
};

enum VstSpeakerArrangementType : std::int32_t {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,
    kSpeakerArrStereoSurround,
    kSpeakerArrStereoCenter,
    kSpeakerArrStereoSide,
    kSpeakerArrStereoCLfe,
    kSpeakerArr30Cine,
    kSpeakerArr30Music,
    kSpeakerArr31Cine,
    kSpeakerArr31Music,
    kSpeakerArr40Cine,
    kSpeakerArr40Music,
    kSpeakerArr41Cine,
    kSpeakerArr41Music,
    kSpeakerArr50,
    kSpeakerArr51,
    kSpeakerArr60Cine,
    kSpeakerArr60Music,
    kSpeakerArr61Cine,
    kSpeakerArr61Music,
    kSpeakerArr70Cine,
    kSpeakerArr70Music,
    kSpeakerArr71Cine,
    kSpeakerArr71Music,
    kSpeakerArr80Cine,
    kSpeakerArr80Music,
    kSpeakerArr81Cine,
    kSpeakerArr81Music,
    kSpeakerArr102,
};

struct VstSpeakerProperties {
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float radius = 0.0f;
    float reserved = 0.0f;
    char name[64] = {};
    std::int32_t type = 0;
    char future[28] = {};
};

/// With more than eight channels the speakers run on past the end of the record.
struct VstSpeakerArrangement {
    std::int32_t type = 0;
    std::int32_t numChannels = 0;
    VstSpeakerProperties speakers[8] = {};
};

struct VstParameterProperties {
    float stepFloat = 0.0f;
    float smallStepFloat = 0.0f;
    float largeStepFloat = 0.0f;
    char label[64] = {};
    std::int32_t flags = 0;
    std::int32_t minInteger = 0;
    std::int32_t maxInteger = 0;
    std::int32_t stepInteger = 0;
    std::int32_t largeStepInteger = 0;
    char shortLabel[8] = {};
    std::int16_t displayIndex = 0;
    std::int16_t category = 0;
    std::int16_t numParametersInCategory = 0;
    std::int16_t reserved = 0;
    char categoryLabel[24] = {};
    char future[16] = {};
};

static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64);
static_assert(sizeof(VstSpeakerProperties) == 112 && offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(sizeof(VstParameterProperties) == 152 && offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(kSpeakerArr51 == 15 && kSpeakerArr71Music == 23 && kSpeakerLfe2 == 19);
