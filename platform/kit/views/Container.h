// A view that holds other views, the last one on top. GUI thread only.
#pragma once

#include "platform/kit/graphics/Color.h"
#include "platform/kit/views/View.h"

namespace Kit {

class Bitmap;

/// "Local" coordinates start at the container's top left corner: they are those of its children's bounds.
class Container : public View {
public:
    enum class Search { Visible, TakingMouse };

    using View::View;
    ~Container() override;

    /// Refuses a view that has a parent, or that holds this container.
    virtual bool addView(Ref<View> view);
    /// Drops the container's reference. To keep the view, hold a Ref of your own.
    virtual bool removeView(View& view);
    virtual void removeAll();
    const std::vector<Ref<View>>& getChildren() const { return children; }

    /// The views under a local point, from the topmost child down to the innermost view.
    std::vector<Ref<View>> getViewsAt(Point local, Search search = Search::Visible) const;
    View* getDeepestViewAt(Point local) const;
    /// The child that handled the press in progress.
    View* getPressedView() const;

    Rect getLocalBounds() const { return Rect::ofSize(getBounds().size()); }
    /// Takes the size that leaves the same margin after the visible children as before them.
    void sizeToFit();

    Color getBackgroundColor() const { return backgroundColor; }
    void setBackgroundColor(Color color);
    const Bitmap* getBackgroundBitmap() const { return backgroundBitmap; }
    /// Borrowed.
    void setBackgroundBitmap(const Bitmap* bitmap);

    void setBounds(const Rect& newBounds) override;
    void attached() override;
    void removed() override;
    void draw(DrawContext& context) override;
    /// Offers the press to the children under it, topmost first. The one that handles it gets the moves and release.
    MouseResult onMouseDown(const MouseEvent& event) override;
    MouseResult onMouseMoved(const MouseEvent& event) override;
    MouseResult onMouseUp(const MouseEvent& event) override;
    Container* asContainer() override { return this; }

protected:
    /// Under and over the children, in local coordinates. The base draws the background colour, then the bitmap.
    virtual void drawBackground(DrawContext& context);
    virtual void drawForeground(DrawContext&) {}
    virtual void childBoundsChanged(View&) {}
    virtual bool letsMouseReach(const View&) const { return true; }

private:
    friend class View;

    bool isHit(const View& child, Point local, Search search) const;
    View* getChildAt(Point local, Search search) const;
    void drawChildren(DrawContext& context);

    std::vector<Ref<View>> children;
    /// Kept through a removal, so that a drag survives its view being brought to the front.
    Ref<View> pressedView;
    Color backgroundColor = kTransparent;
    const Bitmap* backgroundBitmap = nullptr;
};

} // namespace Kit
