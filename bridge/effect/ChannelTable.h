// The channel pointers that an effect processes in place. The audio thread fills them in for each block.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Bridge {

template <typename Sample>
class ChannelTable {
public:
    void prepare(int channelCount, int frames) {
        pointers.assign(static_cast<std::size_t>(std::max(channelCount, 1)), nullptr);
        spare.setSize(static_cast<int>(pointers.size()), std::max(frames, 0));
    }

    void release() { *this = {}; }

    /// A channel that the buffer lacks is a silent one of our own, and what is written to it is dropped.
    Sample** pointAt(juce::AudioBuffer<Sample>& buffer) {
        const int frames = buffer.getNumSamples();
        if (buffer.getNumChannels() < std::ssize(pointers) && spare.getNumSamples() < frames)
            spare.setSize(spare.getNumChannels(), frames);

        for (int channel = 0; Sample * &pointer : pointers) {
            const bool isInBuffer = channel < buffer.getNumChannels();
            pointer = (isInBuffer ? buffer : spare).getWritePointer(channel++);
            if (!isInBuffer)
                std::fill_n(pointer, frames, Sample{});
        }
        return pointers.data();
    }

private:
    std::vector<Sample*> pointers;
    juce::AudioBuffer<Sample> spare;
};

} // namespace Bridge
