// Keeps the time record that the effect reads. The audio thread updates it before each block.
#pragma once

#include "platform/vst2/TimeInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Bridge {

class Transport {
public:
    void prepare(double sampleRate);
    /// `playHead` may be null. What it does not tell keeps its last value, and is marked as not valid.
    void update(const juce::AudioPlayHead* playHead);

    VstTimeInfo* getTimeInfo() { return &time; }

private:
    using Position = juce::AudioPlayHead::PositionInfo;

    void readMusicalTime(const Position& position);
    void readPlayState(const Position& position);
    void readTimeCode(const Position& position);
    /// Returns `isSet`.
    bool setFlag(std::int32_t flag, bool isSet);

    VstTimeInfo time;
};

} // namespace Bridge
