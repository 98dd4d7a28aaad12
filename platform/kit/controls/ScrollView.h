// A container that shows part of a larger content, with a scroll bar for each axis. GUI thread only.
#pragma once

#include "platform/kit/controls/Scrollbar.h"
#include "platform/kit/views/Container.h"

namespace Kit {

/// Views that are added go into the content, a plain container that moves with its background.
class ScrollView : public Container, private ControlListener {
public:
    enum Style : int { kHorizontalScrollbar = 0x1, kVerticalScrollbar = 0x2, kAutoHideScrollbars = 0x40 };

    ScrollView(const Rect& initialBounds, Point initialContentSize, double initialScrollbarWidth);

    Container& getContent() { return *content; }
    Point getContentSize() const { return contentSize; }
    /// The scroll bars keep their values.
    virtual void setContentSize(Point size);
    /// The point of the content that shows at the top left corner.
    Point getScrollOffset() const { return -content->getBounds().topLeft(); }

    /// A sum of Style bits; others are kept and mean nothing. Both bars at first.
    int getStyle() const { return style; }
    void setStyle(int newStyle);
    double getScrollbarWidth() const { return scrollbarWidth; }
    /// At 0 the bars take no room, and only the wheel scrolls.
    void setScrollbarWidth(double width);
    /// Null when the style has none.
    Scrollbar* getScrollbar(Axis axis) const;
    /// Borrowed.
    void setScrollbarPainter(ScrollbarPainter* newPainter);

    bool addView(Ref<View> view) override { return content->addView(std::move(view)); }
    bool removeView(View& view) override { return content->removeView(view); }
    void removeAll() override { content->removeAll(); }
    void setBounds(const Rect& newBounds) override;
    bool onMouseWheel(const WheelEvent& event) override;

protected:
    void drawForeground(DrawContext& context) override;

private:
    void valueChanged(Control&) override { layOut(); }
    void layOut();

    Ref<Container> viewport = make<Container>();
    Ref<Container> content = make<Container>();
    Ref<Scrollbar> horizontalBar;
    Ref<Scrollbar> verticalBar;
    ScrollbarPainter* painter = nullptr;
    Point contentSize;
    double scrollbarWidth = 0;
    int style = kHorizontalScrollbar | kVerticalScrollbar;
};

} // namespace Kit
