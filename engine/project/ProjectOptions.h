// The product-wide settings that the plug-in description gives. They do not change once the project is loaded, so any
// thread may read them.
#pragma once

#include <cstdint>

namespace Fendrel {
class PluginDescription;
}

namespace Mvn {

struct ProjectOptions {
    /// A key that is missing keeps its default.
    static ProjectOptions read(const Fendrel::PluginDescription& description);

    /// Samples per control-rate tick.
    int controlRate = 128;
    float inverseControlRate = 1.0f / 128.0f;

    float instrumentOutputGain = 1.0f;
    float panCenterGainCompensation = 1.0f;
    float linearPanCenterGainCompensation = 1.0f;

    int64_t maxPolyphony = 64;
    int64_t maxLinuxPolyphony = 16;
    int64_t voiceManagerPolyphonyScaling = 4;

    bool flipTempoSyncTimes = false;
    bool flipTempoSyncDelays = false;

    bool savePresetsAsParameters = false;
    bool reloadInitialTemplateWhenReceivingPreset = false;
    bool ignoreSampleLoadsWhenLoadingTemplatePreset = false;
    int64_t silentDelayMsAfterPresetChanges = 0;

    bool loadSamplesInBackground = false;
    int64_t backgroundSampleLoaderQueueSize = 1024;

    /// The refresh period that the editor gives its VU meters; 0 leaves theirs as it is.
    int vuMetersPeriodMs = 0;
};

} // namespace Mvn
