/*
 * Holds one scaling for the whole process behind a mutex. `chooseUiScaling` settles it from the
 * configuration, or from the description and the screen when nothing usable is stored there.
 * `getUiScaling` hands out copies.
 */
#include "engine/host/shell/UiScaling.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/shell/Configuration.h"
#include "engine/base/text/Numbers.h"
#include "platform/os/Screen.h"

#include <cmath>
#include <mutex>

namespace Fendrel {
namespace {

std::mutex scalingMutex;
UiScaling currentScaling;

bool isUsable(const UiScaling& scaling) {
    return std::isfinite(scaling.factor) && scaling.factor > 0.0f;
}

UiScaling largestThatFits(const PluginDescription& description) {
    const mvnjson::array& factors = description.getValue("uiScales").asArray();
    const mvnjson::array& folders = description.getValue("uiScalesFolders").asArray();
    // The two lists are parallel, so a difference in length leaves no reliable pairing.
    if (factors.empty() || factors.size() != folders.size())
        return {};

    const ScreenSize screen = screenSize();
    UiScaling largest;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const float factor = factors[i].asFloat();
        // The scan ends at the first factor that is too big, so the list has to ascend. An exact
        // fit counts as too big: a width of 800 at factor 2 is refused on a screen 1600 wide.
        if (factor * description.getEditorWidth() >= screen.width ||
            factor * description.getEditorHeight() >= screen.height)
            break;
        largest = {factor, folders[i].asString()};
    }
    return isUsable(largest) ? largest : UiScaling();
}

} // namespace

UiScaling getUiScaling() {
    const std::scoped_lock lock(scalingMutex);
    return currentScaling;
}

void chooseUiScaling(Configuration& configuration, const PluginDescription& description) {
    // Text that does not parse becomes 0, which `isUsable` rejects.
    UiScaling scaling{parseFloat(configuration.getString("scaling")).value_or(0.0f),
                      configuration.getString("scalingFolder")};
    if (!isUsable(scaling))
        scaling = largestThatFits(description);

    configuration.setProperty("scaling", formatFixed(scaling.factor));
    configuration.setProperty("scalingFolder", scaling.folder);
    configuration.save();

    const std::scoped_lock lock(scalingMutex);
    currentScaling = std::move(scaling);
}

} // namespace Fendrel
