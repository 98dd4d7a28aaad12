// The script class "XYPad": a panel on which one point drives two host parameters. GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/items/CustomContainer.h"

#include <array>

namespace Mvn {

/// A child of the script's choice, the hot spot, marks the point. Without one the pad ignores the mouse.
class CustomXYPad : public CustomMvnItem<Fendrel::CustomContainer> {
public:
    /// An axis with a negative tag drives nothing.
    CustomXYPad(int tagX, int tagY);

    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override;

    /// Adds the item, which stays where it is until a value is set.
    void setHotspot(CustomPanelItem* item);
    /// Null once it has left the pad.
    CustomPanelItem* getHotspot() const;

    // Setting one moves the hot spot, and leaves the parameter alone.
    float getValueX() const { return xControl.getValue(); }
    float getValueY() const { return yControl.getValue(); }
    void setValueX(float newValue) { xControl.setValue(newValue); }
    void setValueY(float newValue) { yControl.setValue(newValue); }

    /// Images 0 to 3 belong to the corners (0, 0), (0, 1), (1, 0) and (1, 1), and image 4 is the hot spot's mask. Any
    /// other index is ignored. `key` is a full key of the skin.
    void setBitmap(int index, const std::string& key);

    void removed() override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    void onRetire() override;
    void drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect& rect) override;

private:
    /// Is in no view tree, but is bound to its parameter like any other control.
    class AxisControl : public Kit::Control {
    public:
        AxisControl(CustomXYPad& owner, double Kit::Point::*axis, int parameter);

        /// Moves the hot spot along this axis.
        void setValue(float newValue) override;
        /// Tells the listener of the value at a point of the pad, and leaves the hot spot alone.
        void dragTo(Kit::Point local);
        void beginGesture();
        void endGesture();

        bool flipped = false;

    private:
        CustomXYPad& pad;
        double Kit::Point::*coordinate = nullptr;
        bool inGesture = false;
    };

    static constexpr int kNumCorners = 4;
    static constexpr int kMaskImage = kNumCorners;

    std::array<AxisControl*, 2> getAxes() { return {&xControl, &yControl}; }
    bool isDrag(const Kit::MouseEvent& event) const { return getHotspot() && event.isOnly(Kit::kLeftButton); }
    void endGestures();

    AxisControl xControl;
    AxisControl yControl;
    /// In local coordinates, the area that stands for the values 0 to 1.
    Kit::Rect activeRectangle = Fendrel::makeUnitRect();
    CustomPanelItem* hotspot = nullptr;
    Fendrel::Lifetime::Watch hotspotLife;
    std::array<const Kit::Bitmap*, kNumCorners + 1> images{};
    float hotSpotMaskAlpha = 1;
};

void bindXYPadScriptClass(mvnbind::Context& context);

} // namespace Mvn
