/*
 * Reads the look of a curve from the skin, once for widget classes and once for the variants of
 * script items, whose line widths are scaled. Both share one reader, which takes the rendering
 * settings from a second skin class.
 */
#include "gui/engine-items/curves/CurveLook.h"

namespace Fendrel {
namespace {

/// `rendering` supplies how the curve is rendered, and `skin` all the rest.
CurveStyle readCurve(const SkinClass& skin, const SkinClass& rendering) {
    // A colour that the skin leaves out is transparent, which for the play head, for one, means
    // that it is not drawn.
    const auto color = [&skin](const char* key) { return skin.get(key, Kit::kTransparent); };
    // Designated initialisers have to follow the order in which `CurveStyle` declares its fields.
    return {.curveColor = color("curveColor"),
            .fillColor = color("fillColor"),
            .fillColorGradientEnd = color("fillColorGradientEnd"),
            .fillWithGradient = rendering.get("fillWithGradient", false),
            .uniformGradient = rendering.get("uniformGradient", false),
            .gradientRandomization = rendering.get("gradientRandomization", 0.0f),
            .curveLineWidth = skin.get("curveLineWidth", 1.0f),
            .horizontalAxisColor = color("horizontalAxisColor"),
            .horizontalAxisValue = skin.get("horizontalAxisValue", 0.0f),
            .verticalAxisColor = color("verticalAxisColor"),
            .verticalAxisValue = skin.get("verticalAxisValue", 0.0f),
            .axisLineWidth = skin.get("axisLineWidth", 1.0f),
            .playHeadColor = color("playHeadColor"),
            .gridLineWidth = skin.get("gridLineWidth", 1.0f),
            .gridSize = skin.get("gridSize", Kit::Point{}),
            .gridColor = color("gridColor"),
            .drawGridFrame = skin.get("drawGridFrame", false),
            .drawAntialiased = rendering.get("drawAntialiased", false)};
}

} // namespace

CurveStyle ClassLook::curve(const SkinClass& skin) {
    // A widget class has no separate source for its rendering settings, so it serves as both.
    return readCurve(skin, skin);
}

CurveStyle ItemLook::curve(const SkinClass& skin) {
    const double scale = GuiProperties::getScaling();
    // The skin class made from the bare name supplies the settings that the variants share.
    CurveStyle style = readCurve(skin, SkinClass(skin.getName()));
    // Curve and axis widths are read again, with a whole number as the default, and then scaled.
    // The grid's width scales the value already read: 1.5 at a scale of 2 gives 3.
    style.curveLineWidth = skin.get("curveLineWidth", 1) * scale;
    style.axisLineWidth = skin.get("axisLineWidth", 1) * scale;
    style.gridLineWidth *= scale;
    return style;
}

} // namespace Fendrel
