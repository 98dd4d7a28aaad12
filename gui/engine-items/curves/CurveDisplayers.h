// Skinned boxes that show a curve. Box and curve are rendered into a cached image, and whatever moves is drawn over it.
// GUI thread only.
#pragma once

#include "gui/widgets/BufferedDrawing.h"
#include "gui/widgets/displays/CurveDisplayer.h"
#include "gui/widgets/skinned/TextVectorBox.h"

namespace Fendrel {

class SampleProvider;

class CurveDisplayer : public BufferedDrawing<TextVectorBox>, public ICurveDisplayer {
public:
    explicit CurveDisplayer(std::string_view className);

    /// For whoever has changed what the curve shows.
    void redrawCurve();

    int getNumPoints() const override;
    Kit::Rect getView() const override { return getBounds(); }
    float getMinY() const override { return minY; }
    float getMaxY() const override { return maxY; }

    virtual const CurveStyle& getCurveProperties(Variant variant) const;
    void draw(Kit::DrawContext& context) override;

protected:
    /// The class's "canvasSize", or else the whole view, inset by its "offset".
    void readCanvasRect(const SkinClass& skin);
    const CurveStyle& getCurveStyle() const { return getCurveProperties(getVariantName()); }

    void drawContent(Kit::DrawContext& context) override;
    /// An x of the curve, for a view that has a play head.
    virtual std::optional<float> getPlayHeadPosition() const { return std::nullopt; }

    float minY = -1;
    float maxY = 1;
};

/// Draws a provider that has one value for each pixel column.
class SampleDisplayer : public CurveDisplayer {
public:
    using CurveDisplayer::CurveDisplayer;

    /// Borrowed. Without one the curve is flat.
    void setProvider(SampleProvider* newProvider);
    /// What a position means for the provider's values is the business of whoever owns it.
    void setScrollPosition(float position);
    float getScrollPosition() const { return scrollPosition; }

    float getValueAt(float position) override;
    /// Into the lane of the channel that is being drawn. The first lane is at the top.
    float mapValue(float sample) const override;
    void drawCurve(Kit::DrawContext& context, const CurveStyle& style) override;

protected:
    /// Whether every channel is drawn, each in a lane of its own.
    virtual bool stackChannels() const { return true; }
    /// Whether the positive and the negative peaks are drawn as two curves.
    virtual bool drawSeparatePeaks() const { return false; }

    void drawContent(Kit::DrawContext& context) override;
    void beginDraw() override;
    void endDraw() override;

private:
    SampleProvider* provider = nullptr;
    float scrollPosition = 0;
};

/// Highlights a stretch of the curve, which the mouse can resize and move.
class CurveDisplayerWithActiveArea : public SampleDisplayer {
public:
    /// The ends are fractions of the curve's width.
    struct ActiveArea {
        float from = 0;
        float to = 1;
        bool visible = true;
    };

    using SampleDisplayer::SampleDisplayer;

    const ActiveArea& getActiveArea() const { return area; }
    void showActiveArea(const ActiveArea& newArea);
    void setActiveAreaColor(Kit::Color color);

    void draw(Kit::DrawContext& context) override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;

protected:
    // These report the steps of a drag.
    virtual void activeAreaStartChanged(float /*from*/) {}
    virtual void activeAreaEndChanged(float /*to*/) {}
    virtual void activeAreaEdgeDragged() {}

    virtual bool isDragButton(const Kit::MouseEvent& event) const { return event.isOnly(Kit::kLeftButton); }
    virtual bool isActiveAreaEnabled() const { return area.visible; }
    virtual bool canDragActiveAreaEdges() const { return true; }
    virtual bool canMoveActiveArea() const { return true; }
    /// In pixels.
    virtual double getActiveAreaMinWidth() const { return 0; }

private:
    enum class DragMode { None, Start, Move, End };

    float getCurveX(const Kit::MouseEvent& event) const;
    DragMode chooseDragMode(float x) const;
    void dragTo(float x);

    ActiveArea area;
    Kit::Color activeAreaColor = Kit::kTransparent;
    DragMode dragMode = DragMode::None;
};

} // namespace Fendrel
