// The hover state of a view, and the variant of its look that follows from it. GUI thread only.
#pragma once

#include "gui/skin/Variant.h"

#include <utility>

namespace Fendrel {

class IHoverable {
public:
    virtual ~IHoverable() = default;

    bool isHovered() const { return hovered; }
    bool isHoverEnabled() const { return hoverEnabled; }
    /// While it is off, the hover state stands still.
    void setHoverEnabled(bool on) { hoverEnabled = on; }

    virtual Variant getVariantName() const { return hovered ? VARIANT_HOVER : VARIANT_NONE; }

protected:
    void setHovered(bool on) {
        if (hoverEnabled && std::exchange(hovered, on) != on)
            hoverChanged();
    }
    virtual void hoverChanged() = 0;

private:
    bool hovered = false;
    bool hoverEnabled = true;
};

/// A view of the kit that follows the mouse's coming and going, and redraws.
template <typename ViewBase>
class Hoverable : public ViewBase, public IHoverable {
public:
    using ViewBase::ViewBase;

    void onMouseEntered() override { setHovered(true); }
    void onMouseExited() override { setHovered(false); }

protected:
    void hoverChanged() override { this->invalidate(); }
};

} // namespace Fendrel
