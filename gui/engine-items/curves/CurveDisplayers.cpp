/*
 * Draws curves into a cached image, paints the play head and the active area over it, and turns
 * mouse drags into changes of that area. A sample is fetched from the provider by `getValueAt` and
 * put into its channel's lane by `mapValue`. Whatever alters the curve must go through
 * `redrawCurve`, while a change to an overlay needs no more than `invalidate`. Channel and peak
 * mode are state of the provider, which the drawing code sets before each pass.
 */
#include "gui/engine-items/curves/CurveDisplayers.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/display/SampleProvider.h"
#include "gui/engine-items/curves/CurveLook.h"

#include <cmath>

namespace Fendrel {
namespace {

/// Wider than any screen. Providers allocate for their points, and a skin may ask for any width.
constexpr int kMostPoints = 1 << 16;
/// An active area that is no wider offers only its edges.
constexpr float kNarrowestMovableArea = 0.01f;

} // namespace

CurveDisplayer::CurveDisplayer(std::string_view className) : BufferedDrawing(className) {
    const SkinClass skin(className);
    readCanvasRect(skin);
    minY = skin.get("minY", minY);
    maxY = skin.get("maxY", maxY);
    setPersistenceAmount(skin.get("persistenceAmount", 0.0f));
}

// Falls back on the view's present size, so a subclass that changes its bounds has to call this
// again.
void CurveDisplayer::readCanvasRect(const SkinClass& skin) {
    const Kit::Point margin = skin.get("offset", Kit::Point{});
    canvasRect = skin.get("canvasSize", Kit::Rect::ofSize(getBounds().size())).inset(margin.x, margin.y);
}

void CurveDisplayer::redrawCurve() {
    // Without this the next paint would show the old image again.
    dropCachedImage();
    invalidate();
}

int CurveDisplayer::getNumPoints() const {
    // Part of a pixel is no column: a width of 299.7 gives 299 points.
    return Dsp::truncateTo(canvasRect.width(), 0, kMostPoints);
}

const CurveStyle& CurveDisplayer::getCurveProperties(Variant variant) const {
    return getWidgetLook<ClassLook::curve>(hoverOrDefault(variant));
}

// This draws into the buffer: the box's own drawing, and not that of the buffer, which would come back here.
void CurveDisplayer::drawContent(Kit::DrawContext& context) {
    TextVectorBox::draw(context); // NOLINT(bugprone-parent-virtual-call)
    drawCurve(context, getCurveStyle());
}

void CurveDisplayer::draw(Kit::DrawContext& context) {
    // The cached image goes first and the play head on top, so the head can move without the curve
    // being rendered again.
    BufferedDrawing::draw(context);
    if (const std::optional<float> x = getPlayHeadPosition(); x && getCurveStyle().playHeadColor != Kit::kTransparent) {
        context.setStrokeColor(getCurveStyle().playHeadColor);
        drawSegment(context, *x, getMinY(), *x, getMaxY(), true);
    }
}

void SampleDisplayer::setProvider(SampleProvider* newProvider) {
    provider = newProvider;
    redrawCurve();
}

void SampleDisplayer::setScrollPosition(float position) {
    scrollPosition = position;
    redrawCurve();
}

float SampleDisplayer::getValueAt(float position) {
    // Rounded, because a column's position times the last index may fall just short of the column.
    const int index = Dsp::truncateTo(std::floor((getNumPoints() - 1.0) * position + 0.5), -1, kMostPoints);
    return provider != nullptr && index >= 0 ? provider->getSample(static_cast<std::uint64_t>(index)) : 0.0f;
}

float SampleDisplayer::mapValue(float sample) const {
    const int numLanes = provider != nullptr && stackChannels() ? provider->getNumChannels() : 1;
    if (numLanes <= 1)
        return sample;
    // Lanes are counted from the bottom. With two channels and a range of -1 to 1, a sample of 0
    // lands at 0.5 for channel 0 and at -0.5 for channel 1.
    const auto lanesBelow = static_cast<float>(numLanes - 1 - provider->getChannel());
    return getMinY() + (sample - getMinY() + lanesBelow * (getMaxY() - getMinY())) / static_cast<float>(numLanes);
}

void SampleDisplayer::drawContent(Kit::DrawContext& context) {
    if (provider == nullptr || !stackChannels())
        return CurveDisplayer::drawContent(context);
    TextVectorBox::draw(context); // NOLINT(bugprone-parent-virtual-call)
    for (int channel = 0; channel < provider->getNumChannels(); ++channel) {
        // Has to precede the drawing, because `mapValue` asks the provider which channel is
        // current. The last channel stays selected afterwards.
        provider->setChannel(channel);
        drawCurve(context, getCurveStyle());
    }
}

void SampleDisplayer::drawCurve(Kit::DrawContext& context, const CurveStyle& style) {
    if (provider == nullptr || !drawSeparatePeaks())
        return ICurveDisplayer::drawCurve(context, style);

    const ValueRange range = provider->getValueRange();
    const auto drawPeaks = [&](PeakMode mode, ValueRange side) {
        // A one-sided waveform gets the pass for its own side, and a bipolar one gets both. The
        // mode of the last pass stays set in the provider.
        if (range == side || range == ValueRange::Bipolar) {
            provider->setPeakMode(mode);
            ICurveDisplayer::drawCurve(context, style);
        }
    };
    drawPeaks(PeakMode::Positive, ValueRange::Positive);
    drawPeaks(PeakMode::Negative, ValueRange::Negative);
}

// Pairs with `endDraw`. Changing the provider between the two would leave the old one with its
// read still open.
void SampleDisplayer::beginDraw() {
    if (provider != nullptr)
        provider->beginRead();
}

void SampleDisplayer::endDraw() {
    if (provider != nullptr)
        provider->endRead();
}

void CurveDisplayerWithActiveArea::showActiveArea(const ActiveArea& newArea) {
    area = newArea;
    // The area is drawn over the cached image, which therefore stays valid.
    invalidate();
}

void CurveDisplayerWithActiveArea::setActiveAreaColor(Kit::Color color) {
    activeAreaColor = color;
    invalidate();
}

void CurveDisplayerWithActiveArea::draw(Kit::DrawContext& context) {
    SampleDisplayer::draw(context);
    // An empty or reversed area is not drawn, even if a minimum width is set.
    if (area.visible && area.to > area.from && activeAreaColor != Kit::kTransparent) {
        context.setFillColor(activeAreaColor);
        fillRange(context, area.from, getMaxY(), area.to, getMinY(), getActiveAreaMinWidth());
    }
}

float CurveDisplayerWithActiveArea::getCurveX(const Kit::MouseEvent& event) const {
    return pixelToX(event.position.x - getBounds().left, true);
}

// The nearest of start, middle and end wins. For an area from 0.2 to 0.6, a press between 0.3 and
// 0.5 moves it, and one at 0.25 takes the start.
CurveDisplayerWithActiveArea::DragMode CurveDisplayerWithActiveArea::chooseDragMode(float x) const {
    if (!canDragActiveAreaEdges())
        return canMoveActiveArea() ? DragMode::Move : DragMode::None;

    const float toStart = std::abs(x - area.from);
    const float toEnd = std::abs(x - area.to);
    const float toMiddle = std::abs(x - (area.from + area.to) / 2);
    if (canMoveActiveArea() && area.to - area.from > kNarrowestMovableArea && toMiddle < std::min(toStart, toEnd))
        return DragMode::Move;
    return toStart < toEnd ? DragMode::Start : DragMode::End;
}

Kit::MouseResult CurveDisplayerWithActiveArea::onMouseDown(const Kit::MouseEvent& event) {
    if (!isActiveAreaEnabled() || !isDragButton(event)) {
        dragMode = DragMode::None;
        return Kit::MouseResult::HandledOnce;
    }
    // The mode is settled once for the whole drag, so an edge stays in hand even when the mouse
    // passes the other one.
    dragMode = chooseDragMode(getCurveX(event));
    return onMouseMoved(event);
}

Kit::MouseResult CurveDisplayerWithActiveArea::onMouseMoved(const Kit::MouseEvent& event) {
    if (isDragButton(event))
        dragTo(getCurveX(event));
    return Kit::MouseResult::Handled;
}

void CurveDisplayerWithActiveArea::dragTo(float x) {
    const float width = area.to - area.from;
    switch (dragMode) {
    case DragMode::None:
        return;
    case DragMode::Start:
        // An edge stops at the other edge, so a drag cannot turn the area round.
        area.from = std::min(area.to, x);
        activeAreaStartChanged(area.from);
        activeAreaEdgeDragged();
        break;
    case DragMode::End:
        area.to = std::max(area.from, x);
        activeAreaEndChanged(area.to);
        activeAreaEdgeDragged();
        break;
    case DragMode::Move:
        // Centres the area on the mouse and keeps its width. With a width of 0.4, x = 0.1 gives 0
        // to 0.4 and x = 0.9 gives 0.6 to 1. The upper limit is applied last, so an area wider
        // than the curve ends at 1 and starts below 0.
        area.from = std::min(std::max(0.0f, x - width / 2), 1 - width);
        area.to = area.from + width;
        activeAreaStartChanged(area.from);
        activeAreaEndChanged(area.to);
        break;
    }
    invalidate();
}

} // namespace Fendrel
