#include "engine/project/ProjectOptions.h"

#include "engine/base/description/PluginDescription.h"
#include "platform/os/Messages.h"

#include <algorithm>
#include <string>

namespace Mvn {
namespace {

/// Frames per control tick. A tick longer than the largest block that hosts send would hardly move a modulator, and
/// the buffers of a tick are sized by it.
constexpr std::int64_t kMaxControlRate = 8192;

/// A rate that no product could mean is refused, so that the plug-in does not ask for all the memory there is.
int readControlRate(const Fendrel::PluginDescription& description) {
    const char* const key = description.getValue("modulatorsRate").isNull() ? "controlRate" : "modulatorsRate";
    const std::int64_t asked = description.getInt(key, 0);
    // The rate is kept in 32 bits, and a value far below zero would come out of that as a large one.
    if (const int rate = description.getControlRate(); asked <= kMaxControlRate && rate <= kMaxControlRate)
        return rate;

    const int fallback = ProjectOptions{}.controlRate;
    Fendrel::showMessage("Morvane Engine", std::string(key) + ": " + std::to_string(asked) +
                                               " is out of range for the frames per control tick, which are at most " +
                                               std::to_string(kMaxControlRate) + "; " + std::to_string(fallback) +
                                               " are used");
    return fallback;
}

} // namespace

ProjectOptions ProjectOptions::read(const Fendrel::PluginDescription& description) {
    ProjectOptions options;
    options.controlRate = readControlRate(description);
    options.inverseControlRate = options.controlRate != 0 ? 1.0f / static_cast<float>(options.controlRate) : 1.0f;

    const auto readInt = [&](const char* key, int64_t& option) { option = description.getInt(key, option); };
    const auto readBool = [&](const char* key, bool& option) { option = description.getBool(key, option); };
    const auto readFloat = [&](const char* key, float& option) { option = description.getFloat(key, option); };

    readInt("voiceManagerPolyphonyScaling", options.voiceManagerPolyphonyScaling);
    readInt("maxPolyphony", options.maxPolyphony);
    readInt("maxLinuxPolyphony", options.maxLinuxPolyphony);
    readBool("flipTempoSyncTimes", options.flipTempoSyncTimes);
    readBool("savePresetsAsParameters", options.savePresetsAsParameters);
    readBool("flipTempoSyncDelays", options.flipTempoSyncDelays);
    readBool("reloadInitialTemplateWhenReceivingPreset", options.reloadInitialTemplateWhenReceivingPreset);
    readBool("ignoreSampleLoadsWhenLoadingTemplatePreset", options.ignoreSampleLoadsWhenLoadingTemplatePreset);
    readInt("silentDelayMsAfterPresetChanges", options.silentDelayMsAfterPresetChanges);
    readBool("loadSamplesInBackground", options.loadSamplesInBackground);
    readInt("backgroundSampleLoaderQueueSize", options.backgroundSampleLoaderQueueSize);
    readFloat("instrumentOutputGain", options.instrumentOutputGain);
    readFloat("panCenterGainCompensation", options.panCenterGainCompensation);
    readFloat("linearPanCenterGainCompensation", options.linearPanCenterGainCompensation);

    if (const int64_t fps = description.getInt("vuMetersFps", 0); fps > 0)
        options.vuMetersPeriodMs = static_cast<int>(std::max<int64_t>(1000 / fps, 1));
    return options;
}

} // namespace Mvn
