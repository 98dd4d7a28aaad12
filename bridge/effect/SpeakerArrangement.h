// Translates between JUCE's channel layouts and the speaker arrangements of VST 2.4.
#pragma once

#include "platform/vst2/Properties.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Bridge {

/// Owns a record with room for all of its speakers.
class SpeakerArrangement {
public:
    explicit SpeakerArrangement(const juce::AudioChannelSet& layout);

    VstSpeakerArrangement* get() { return storage.data(); }

private:
    /// The speakers beyond the eighth run on into the further elements.
    std::vector<VstSpeakerArrangement> storage;
};

/// A type that names no speakers gives `channelCount` discrete channels.
juce::AudioChannelSet layoutOf(std::int32_t arrangementType, int channelCount);

} // namespace Bridge
