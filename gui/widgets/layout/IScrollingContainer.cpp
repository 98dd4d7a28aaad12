/*
 * Adapts the wheel step of both scroll bars to the share of the content that is visible.
 */
#include "gui/widgets/layout/IScrollingContainer.h"

namespace Fendrel {

// One zero side is enough to make the product zero, and then the whole given size is replaced.
IScrollingContainer::IScrollingContainer(const Kit::Rect& initialBounds, Kit::Point initialContentSize,
                                         double initialScrollbarWidth)
    : ScrollView(initialBounds,
                 initialContentSize.x * initialContentSize.y == 0 ? initialBounds.size() : initialContentSize,
                 initialScrollbarWidth) {}

void IScrollingContainer::setContentSize(Kit::Point size) {
    ScrollView::setContentSize(size);
    const auto setWheelStep = [this](Kit::Axis axis, double shown, double whole) {
        constexpr float kStepOfShownPart = 0.05f;
        // With 200 of 1000 pixels shown, the increment is 0.2 * 0.05 = 0.01. A missing bar or an
        // empty side is passed over.
        if (Kit::Scrollbar* bar = getScrollbar(axis); bar && whole != 0)
            bar->setWheelIncrement(static_cast<float>(shown / whole) * kStepOfShownPart);
    };
    setWheelStep(Kit::Axis::Horizontal, getWidth(), size.x);
    setWheelStep(Kit::Axis::Vertical, getHeight(), size.y);
}

} // namespace Fendrel
