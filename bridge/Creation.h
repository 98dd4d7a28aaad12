// Where JUCE's VST3 and AAX wrappers get their processor from. Runs on the thread that instantiates the plug-in.
#pragma once

#include "bridge/processor/MVNVSTPluginInstance.h"

#include <string_view>

namespace Mvn {

/// The engine's VST 2.4 entry within this library. May throw.
AEffect* entryPoint_detailsFromJsonFiles(audioMasterCallback host);

/// Null on failure. The engine knows for itself where its content is, whatever the two texts say.
std::unique_ptr<juce::MVNVSTPluginInstance>
createEngineInstance(std::string_view contentFolder, std::string_view archiveName, float sampleRate, int blockSize);

} // namespace Mvn

/// The caller owns the result, which is null on failure.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
