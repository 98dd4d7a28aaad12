// Works out audio buses from the pins and speaker arrangements of an effect. For the host's control threads.
#pragma once

#include "bridge/effect/HostedEffect.h"
#include "platform/vst2/Properties.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Bridge {

enum class Direction { kInput, kOutput };

struct Bus {
    Direction direction = Direction::kInput;
    juce::String name;
    juce::AudioChannelSet layout;
};

struct Pin {
    juce::String label;
    bool isStereo = false;
    /// Set for a pin that describes its speakers.
    std::optional<std::int32_t> arrangementType;
};

/// Nothing when the effect does not answer.
std::optional<Pin> askPin(const HostedEffect& effect, Direction direction, int index);

void sendSpeakerArrangements(const HostedEffect& effect, const juce::AudioChannelSet& input,
                             const juce::AudioChannelSet& output);

/// The inputs, then the outputs.
std::vector<Bus> queryBusIO(const HostedEffect& effect);

} // namespace Bridge
