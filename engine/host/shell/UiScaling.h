// The size at which the editors of the process are shown. Any thread but the audio thread.
#pragma once

#include <string>

namespace Fendrel {

class Configuration;
class PluginDescription;

struct UiScaling {
    float factor = 1.0f;
    /// The sub-folder of the skin that holds the bitmaps for this factor.
    std::string folder;
};

/// As the plug-in that was constructed last has chosen it.
UiScaling getUiScaling();

/// Takes the user's choice, or else the largest of the product's scales that fits the screen. It is written to the
/// configuration and becomes the answer of `getUiScaling`.
void chooseUiScaling(Configuration& configuration, const PluginDescription& description);

} // namespace Fendrel
