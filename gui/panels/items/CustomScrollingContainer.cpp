/*
 * Makes a scrolling view that a script can steer. init gives it both scrollbars and a content area
 * as large as the panel itself, then adds the one item described under "content". After that the
 * script can resize the content, switch each bar on or off and move it, through properties that
 * bindAxis makes for both axes from the same code.
 */
#include "gui/panels/items/CustomScrollingContainer.h"

#include "engine/base/json/Value.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/base/ItemScripts.h"

namespace Fendrel {
namespace {

using Kit::MouseResult;
using Panel = CustomScrollingContainer;

void bindAxis(mvnbind::Class<Panel>& panel, Kit::Axis axis, int styleBit, const char* hasBarName,
              const char* scrollName) {
    panel.property(
        hasBarName, [styleBit](Panel& self) { return (self.getStyle() & styleBit) != 0; },
        [styleBit](Panel& self, bool on) {
            // Changes the bit of this bar alone, so switching one bar off leaves the other and the
            // remaining style bits as they were.
            self.setStyle(on ? self.getStyle() | styleBit : self.getStyle() & ~styleBit);
        });
    panel.property(
        scrollName,
        [axis](Panel& self) {
            const Kit::Scrollbar* const bar = self.getScrollbar(axis);
            // An axis without a scrollbar reads as 0, and setting its position does nothing.
            return bar != nullptr ? bar->getValue() : 0.0f;
        },
        [axis](Panel& self, float position) {
            if (Kit::Scrollbar* const bar = self.getScrollbar(axis))
                bar->scrollTo(position);
        });
}

} // namespace

void CustomScrollingContainer::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    setBounds(skin.getBounds());
    setFollowsParentSize(true);
    setStyle(kHorizontalScrollbar | kVerticalScrollbar);
    // The content starts at the panel's own size, and a script enlarges it with
    // "setContainerSize".
    setContentSize(getBounds().size());
    setScrollbarWidth(skin.getScaledInt("scrollbarWidth", kDefaultScrollbarWidth));
    setBackgroundColor(skin.get("backgroundColor", Kit::kTransparent));
    scrollbarDrawer.loadProperties(skin);

    // "content" is a single item and may be left out, which gives an empty panel.
    if (description.contains("content"))
        addDescribedItem(description.get("content"), *this);
}

MouseResult CustomScrollingContainer::onMouseDown(const Kit::MouseEvent& event) {
    const MouseResult result = ScrollingContainer::onMouseDown(event);
    // fireMouseDown runs the script's handler, so it stands behind the test and is skipped once a
    // child or a scrollbar has answered.
    return result == MouseResult::NotHandled && fireMouseDown(event) ? MouseResult::Handled : result;
}

MouseResult CustomScrollingContainer::onMouseUp(const Kit::MouseEvent& event) {
    const MouseResult result = ScrollingContainer::onMouseUp(event);
    return result == MouseResult::NotHandled && fireMouseUp(event) ? MouseResult::Handled : result;
}

void bindScrollingPanelScriptClass(mvnbind::Context& context) {
    auto panel = withContainerMembers(bindItemClass<Panel>(context, "ScrollingPanel"));
    panel.method("setContainerSize", [](Panel& self, int width, int height) {
        self.setContentSize({static_cast<double>(width), static_cast<double>(height)});
    });
    // The style bit and the axis must name the same direction, as one serves the bar's switch and
    // the other its position.
    bindAxis(panel, Kit::Axis::Horizontal, Panel::kHorizontalScrollbar, "hasHorizontalScrollbar", "horizontalScroll");
    bindAxis(panel, Kit::Axis::Vertical, Panel::kVerticalScrollbar, "hasVerticalScrollbar", "verticalScroll");
}

} // namespace Fendrel
