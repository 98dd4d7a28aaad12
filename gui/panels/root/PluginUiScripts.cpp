// The members of "window".
#include "engine/project/file-systems/WriteAreas.h"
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
    // Two texts make one type, and an odd one at the end is dropped: "Audio", ".wav", "Other"
    // gives the single type "Audio" with "wav".
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        // The first character goes, whatever it is: ".flac" becomes "flac", but "flac" would
        // become "lac". The rest is cut to six characters. An empty text is handled apart because
        // `substr` throws when it starts beyond the end.
        const std::string extension = texts[i + 1].empty() ? "" : texts[i + 1].substr(1, kMaxExtension);
        types.push_back({texts[i].substr(0, kMaxDescription), extension, extension});
    }
    return types;
}

/// What the user chose, the scripts may change from now on.
Texts showFileSelector(Mvn::WriteAreas& chosen, CustomPluginUI& ui, const char* title, const char* initialPath,
                       int style, const Texts& fileTypes, bool allowMultiple) {
    // Without a frame there is nothing to open the dialog on, and the script gets the same empty
    // list as for a cancelled one.
    if (!ui.isAttached())
        return {};
    FileSelector selector(*ui.getFrame(), style, parseFileTypes(fileTypes), allowMultiple);
    try {
        selector.run(title, initialPath, true);
    } catch (const std::exception&) {
        // To the script, a dialog that failed is one that was cancelled.
    }
    // A chosen folder is entered as a folder, and in every other style each path counts as a
    // single file.
    for (const std::string& path : selector.getResults()) {
        if (style == FileSelector::kChooseFolder)
            chosen.addFolder(path);
        else
            chosen.addFile(path);
    }
    return selector.getResults();
}

} // namespace

void bindPluginUiScriptMembers(mvnbind::Context& context) {
    mvnbind::Class<CustomPluginUI>(context)
        .base<CustomContainer>()
        .method("refreshControls", &CustomPluginUI::refreshControls)
        .method("getControls", &CustomPluginUI::getControls)
        .method("showFileSelector",
                [&context](CustomPluginUI& ui, const char* title, const char* initialPath, int style,
                           const Texts& fileTypes, bool allowMultiple) {
                    // The areas are looked up at each call, not when the method is bound. The
                    // reference to the context is kept in the binding, so the context must live as
                    // long as scripts can call it.
                    return showFileSelector(*context.getAttachment<Mvn::ChosenByUser>().areas, ui, title, initialPath,
                                            style, fileTypes, allowMultiple);
                })
        .field("defaultWantChangesNotifications", &CustomPluginUI::defaultWantChangesNotifications)
        .property("initialWidth", [](CustomPluginUI& ui) { return std::trunc(ui.getInitialBounds().width()); })
        .property("initialHeight", [](CustomPluginUI& ui) { return std::trunc(ui.getInitialBounds().height()); });
    bindMouseObserverScriptClass(context);
}

} // namespace Fendrel
