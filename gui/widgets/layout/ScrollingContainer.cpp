/*
 * Builds a scroll view from a skin class: the base gets its bounds, content size and bar width,
 * then the colours and the workspace are applied.
 */
#include "gui/widgets/layout/ScrollingContainer.h"

namespace Fendrel {
namespace {

// A free function, because the base class needs the width before the drawer member exists.
int readScrollbarWidth(const SkinClass& skin) {
    constexpr const char* kKey = "scrollbarWidth";
    return skin.get(kKey, GuiProperties::instance().getValue(kKey, ScrollingContainer::kDefaultScrollbarWidth));
}

} // namespace

ScrollingContainer::ScrollingContainer(const SkinClass& skin)
    : IScrollingContainer(skin.getBounds(), skin.get("workspaceSize", Kit::Point{}), readScrollbarWidth(skin)) {
    scrollbarDrawer.loadProperties(skin);
    setScrollbarPainter(&scrollbarDrawer);
    loadWorkspaceProperties(skin);
}

void ScrollingContainer::loadWorkspaceProperties(const SkinClass& skin) {
    if (const Kit::Bitmap* const workspace = skin.getBitmap("workspaceBackgroundBitmap")) {
        // The bitmap's size replaces the workspace size given to the base, and the call sets the
        // wheel steps too.
        setContentSize(workspace->getBounds().size());
        setBackgroundBitmap(workspace);
        getContent().setBackgroundBitmap(workspace);
    }
    if (skin.get("autohideScrollbars", false))
        setStyle(getStyle() | kAutoHideScrollbars);
    setBackgroundColor(skin.get("backgroundColor", Kit::kTransparent));
}

} // namespace Fendrel
