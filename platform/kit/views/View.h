// A rectangle that draws itself and takes input. GUI thread only.
#pragma once

#include "platform/kit/Ref.h"
#include "platform/kit/views/Input.h"

namespace Kit {

class Container;
class DrawContext;
class Frame;

/// A view's bounds are given from the top left corner of its parent. It draws, and gets mouse positions, in those same
/// coordinates. It stays alive until its running handler returns, even if the handler removes it.
class View : public Counted {
public:
    explicit View(const Rect& initialBounds = {}) : bounds(initialBounds), mouseArea(initialBounds) {}

    const Rect& getBounds() const { return bounds; }
    double getWidth() const { return bounds.width(); }
    double getHeight() const { return bounds.height(); }
    /// Makes the rectangle the mouse area too. On a change, redraws both places and tells the parent.
    virtual void setBounds(const Rect& newBounds);
    /// Whether the view grows and shrinks by as much as its parent does.
    void setFollowsParentSize(bool on) { followsParentSize = on; }

    const Rect& getMouseArea() const { return mouseArea; }
    void setMouseArea(const Rect& area) { mouseArea = area; }
    bool isMouseEnabled() const { return mouseEnabled; }
    void setMouseEnabled(bool on) { mouseEnabled = on; }
    virtual bool hitTest(Point point) const { return mouseArea.contains(point); }

    /// False also at alpha 0.
    bool isVisible() const { return visible && alpha > 0; }
    void setVisible(bool on);
    float getAlpha() const { return alpha; }
    void setAlpha(float newAlpha);

    Container* getParent() const { return parent; }
    /// Null unless attached.
    Frame* getFrame() const { return frame; }
    bool isAttached() const { return frame != nullptr; }
    /// True for the view itself too.
    bool isInside(const View& ancestor) const;
    /// From the coordinates of the bounds to those of the frame, and back.
    Point toFrame(Point point) const;
    Point fromFrame(Point point) const { return point - toFrame({}); }

    /// Called when the view becomes part of an open frame, and when that ends. An override must call its base, which
    /// is where `isAttached` changes.
    virtual void attached();
    virtual void removed();

    /// The context is clipped to the bounds, and its settings are restored afterwards.
    virtual void draw(DrawContext&) {}
    /// Has the view drawn again at the frame's next paint.
    void invalidate() { invalidateRect(bounds); }
    void invalidateRect(const Rect& rect);

    virtual MouseResult onMouseDown(const MouseEvent&) { return MouseResult::NotHandled; }
    /// Comes during a press that the view handled, and while the mouse is over it with no button down.
    virtual MouseResult onMouseMoved(const MouseEvent&) { return MouseResult::NotHandled; }
    virtual MouseResult onMouseUp(const MouseEvent&) { return MouseResult::NotHandled; }
    /// Hover stands still during a press. Containers are hovered along with their children.
    virtual void onMouseEntered() {}
    virtual void onMouseExited() {}
    /// Offered to the innermost view under the mouse, then to its parents, until one answers true.
    virtual bool onMouseWheel(const WheelEvent&) { return false; }
    virtual Cursor getCursor() const { return Cursor::Default; }

    virtual bool wantsFocus() const { return false; }
    virtual void onFocusGained() {}
    virtual void onFocusLost() {}
    virtual bool onKeyDown(const KeyEvent&) { return false; }

    virtual void onDragEnter(const DataPackage&, Point) {}
    virtual void onDragMove(const DataPackage&, Point) {}
    virtual void onDragLeave(const DataPackage&, Point) {}
    /// True takes the drop.
    virtual bool onDrop(const DataPackage&, Point) { return false; }

    bool wantsIdle() const { return idleWanted; }
    void setWantsIdle(bool on);
    /// Ten times a second, while the view is attached and wants it.
    virtual void onIdle() {}

    virtual Container* asContainer() { return nullptr; }

private:
    friend class Container;
    friend class Frame;

    Rect bounds;
    Rect mouseArea;
    Container* parent = nullptr;
    Frame* frame = nullptr;
    float alpha = 1;
    bool visible = true;
    bool mouseEnabled = true;
    bool idleWanted = false;
    bool followsParentSize = false;
};

} // namespace Kit
