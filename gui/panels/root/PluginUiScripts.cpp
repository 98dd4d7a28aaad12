// The members of "window".
#include "engine/script/Class.h"
#include "gui/panels/root/CustomMouseObserver.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "gui/widgets/popups/FileSelector.h"

#include <cmath>

namespace Fendrel {
namespace {

using Texts = std::vector<std::string>;

/// Scripts give a description and an extension with its dot for each type.
std::vector<FileSelector::FileType> parseFileTypes(const Texts& texts) {
    constexpr std::size_t kMaxDescription = 126;
    constexpr std::size_t kMaxExtension = 6;

    std::vector<FileSelector::FileType> types;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        const std::string extension = texts[i + 1].empty() ? "" : texts[i + 1].substr(1, kMaxExtension);
        types.push_back({texts[i].substr(0, kMaxDescription), extension, extension});
    }
    return types;
}

Texts showFileSelector(CustomPluginUI& ui, const char* title, const char* initialPath, int style,
                       const Texts& fileTypes, bool allowMultiple) {
    if (!ui.isAttached())
        return {};
    FileSelector selector(*ui.getFrame(), style, parseFileTypes(fileTypes), allowMultiple);
    try {
        selector.run(title, initialPath, true);
    } catch (const std::exception&) {
        // To the script, a dialog that failed is one that was cancelled.
    }
    return selector.getResults();
}

} // namespace

void bindPluginUiScriptMembers(mvnbind::Context& context) {
    mvnbind::Class<CustomPluginUI>(context)
        .base<CustomContainer>()
        .method("refreshControls", &CustomPluginUI::refreshControls)
        .method("getControls", &CustomPluginUI::getControls)
        .method("showFileSelector", showFileSelector)
        .field("defaultWantChangesNotifications", &CustomPluginUI::defaultWantChangesNotifications)
        .property("initialWidth", [](CustomPluginUI& ui) { return std::trunc(ui.getInitialBounds().width()); })
        .property("initialHeight", [](CustomPluginUI& ui) { return std::trunc(ui.getInitialBounds().height()); });
    bindMouseObserverScriptClass(context);
}

} // namespace Fendrel
