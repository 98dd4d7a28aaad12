// The shipped VST3 bundle under JUCE's own VST3 host, and what a host does with each block of it.
#pragma once

#include "tests/support/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Testing {

/// Null when the bundle holds no one plug-in or that cannot be made. Message thread.
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3Bundle(const std::string& path, double sampleRate = 48000,
                                                                 int blockSize = 512) {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::File::getCurrentWorkingDirectory().getChildFile(path).getFullPathName());
    return types.size() == 1 ? format.createInstanceFromDescription(*types[0], sampleRate, blockSize) : nullptr;
}

/// The left output of one block that has `input` on both channels, whatever size was announced.
inline Signal playVst3Block(juce::AudioProcessor& plugin, SignalView input, juce::MidiBuffer& midi) {
    const int frames = static_cast<int>(input.size());
    juce::AudioBuffer<float> block(2, frames);
    for (int channel = 0; channel < 2; ++channel)
        std::copy(input.begin(), input.end(), block.getWritePointer(channel));
    plugin.processBlock(block, midi);
    midi.clear();
    const float* const left = block.getReadPointer(0);
    return Signal(left, left + frames);
}

inline Signal playVst3Block(juce::AudioProcessor& plugin, SignalView input) {
    juce::MidiBuffer midi;
    return playVst3Block(plugin, input, midi);
}

} // namespace Testing
