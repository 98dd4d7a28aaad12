#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/canvas/CustomCanvas.h"

namespace Fendrel {
namespace {

using Canvas = CustomCanvas;
using CanvasClass = mvnbind::Class<Canvas>;
using Gradient = Canvas::CustomGradient;
using Kit::DrawContext;
using Kit::Path;
using Kit::Transform;

/// Each component counts with its low eight bits.
Kit::Color makeColor(int red, int green, int blue, int alpha) {
    const auto low = [](int component) { return static_cast<std::uint8_t>(component); };
    return {low(red), low(green), low(blue), low(alpha)};
}

Kit::Rect makeRect(float x, float y, float width, float height) {
    return Kit::Rect::at({x, y}, {width, height});
}

Kit::Alignment makeAlignment(int number) {
    return number == 1 ? Kit::Alignment::Centre : number == 2 ? Kit::Alignment::Right : Kit::Alignment::Left;
}

// These three turn a function into a method that does nothing outside "draw", the last two also without an open path.

template <typename... Arguments>
auto onContext(void (*operation)(DrawContext&, Arguments...)) {
    return [operation](Canvas& canvas, Arguments... arguments) {
        if (DrawContext* const context = canvas.getDrawContext())
            operation(*context, arguments...);
    };
}

template <typename... Arguments>
auto onPath(void (*operation)(Path&, Arguments...)) {
    return [operation](Canvas& canvas, Arguments... arguments) {
        if (canvas.getDrawContext() != nullptr && canvas.path)
            operation(*canvas.path, arguments...);
    };
}

template <typename... Arguments>
auto withPath(void (*operation)(DrawContext&, const Path&, Kit::FillRule, Arguments...)) {
    return [operation](Canvas& canvas, Arguments... arguments) {
        if (DrawContext* const context = canvas.getDrawContext(); context != nullptr && canvas.path)
            operation(*context, *canvas.path, canvas.fillRule, arguments...);
    };
}

template <void (DrawContext::*kSetter)(Kit::Color)>
void setColor(DrawContext& context, int red, int green, int blue, int alpha) {
    (context.*kSetter)(makeColor(red, green, blue, alpha));
}

void setLineWidth(DrawContext& context, float width) {
    context.setLineWidth(width);
}

void setAntialiasMode(DrawContext& context, bool on) {
    context.setAntialiased(on);
}

void setFillEvenOdd(Canvas& canvas, bool on) {
    canvas.fillRule = on ? Kit::FillRule::EvenOdd : Kit::FillRule::NonZero;
}

void bindSettings(CanvasClass& canvas) {
    canvas.method("setFillColor", onContext(setColor<&DrawContext::setFillColor>))
        .method("setFrameColor", onContext(setColor<&DrawContext::setStrokeColor>))
        .method("setTextColor", onContext(setColor<&DrawContext::setTextColor>))
        .method("setLineWidth", onContext(setLineWidth))
        .method("setAntialiasMode", onContext(setAntialiasMode))
        .method("setFillEvenOdd", setFillEvenOdd)
        .method("setPersistenceAmount", &Canvas::setPersistenceAmount);
}

void drawLine(DrawContext& context, float x1, float y1, float x2, float y2) {
    context.drawLine({x1, y1}, {x2, y2});
}

template <void (DrawContext::*kShape)(const Kit::Rect&, Kit::DrawStyle)>
void drawShape(DrawContext& context, float x, float y, float width, float height) {
    (context.*kShape)(makeRect(x, y, width, height), Kit::DrawStyle::FilledAndStroked);
}

void drawText(DrawContext& context, const Kit::Font* font, const char* text, float x, float y, float width,
              float height, int align, bool antialiased) {
    context.setFont(font);
    context.drawText(text, makeRect(x, y, width, height), makeAlignment(align), antialiased);
}

void drawBitmap(DrawContext& context, const Kit::Bitmap* bitmap, float x, float y, float width, float height,
                float offsetX, float offsetY, float alpha) {
    if (bitmap != nullptr)
        context.drawBitmap(*bitmap, makeRect(x, y, width, height), {offsetX, offsetY}, alpha);
}

void blur(DrawContext& context, int radius) {
    context.getTarget().boxBlur(radius);
}

void bindShapes(CanvasClass& canvas) {
    canvas.method("drawLine", onContext(drawLine))
        .method("drawRect", onContext(drawShape<&DrawContext::drawRect>))
        .method("drawEllipse", onContext(drawShape<&DrawContext::drawEllipse>))
        .method("drawText", onContext(drawText))
        .method("drawBitmap", onContext(drawBitmap))
        .method("blur", onContext(blur));
}

void replacePath(Canvas& canvas, std::optional<Path> path) {
    if (canvas.getDrawContext() != nullptr)
        canvas.path = std::move(path);
}

void startTextPath(Canvas& canvas, const Kit::Font* font, const char* text) {
    replacePath(canvas, font != nullptr ? std::optional(font->getTextOutline(text)) : std::nullopt);
}

template <void (Path::*kStep)(Kit::Point)>
void addPoint(Path& path, float x, float y) {
    (path.*kStep)({x, y});
}

template <void (Path::*kShape)(const Kit::Rect&)>
void addShape(Path& path, float x, float y, float width, float height) {
    (path.*kShape)(makeRect(x, y, width, height));
}

void addBezierCurve(Path& path, float x1, float y1, float x2, float y2, float x, float y) {
    path.curveTo({x1, y1}, {x2, y2}, {x, y});
}

void addRoundedRect(Path& path, float x, float y, float width, float height, float radius) {
    path.addRoundedRect(makeRect(x, y, width, height), radius);
}

void addArc(Path& path, float x, float y, float width, float height, float startDegrees, float endDegrees,
            bool clockwise) {
    path.addArc(makeRect(x, y, width, height), startDegrees, endDegrees, clockwise);
}

void closeSubpath(Path& path) {
    path.close();
}

void bindPathBuilding(CanvasClass& canvas) {
    canvas.method("startPath", [](Canvas& self) { replacePath(self, Path()); })
        .method("startTextPath", startTextPath)
        .method("endPath", [](Canvas& self) { replacePath(self, std::nullopt); })
        .method("beginSubpath", onPath(addPoint<&Path::moveTo>))
        .method("addLine", onPath(addPoint<&Path::lineTo>))
        .method("addBezierCurve", onPath(addBezierCurve))
        .method("addRect", onPath(addShape<&Path::addRect>))
        .method("addRoundedRect", onPath(addRoundedRect))
        .method("addEllipse", onPath(addShape<&Path::addEllipse>))
        .method("addArc", onPath(addArc))
        .method("closeSubpath", onPath(closeSubpath));
}

void drawPath(DrawContext& context, const Path& path, Kit::FillRule) {
    context.strokePath(path);
}

void fillPath(DrawContext& context, const Path& path, Kit::FillRule rule) {
    context.fillPath(path, rule);
}

void fillLinear(DrawContext& context, const Path& path, Kit::FillRule rule, Gradient* gradient, float x1, float y1,
                float x2, float y2) {
    if (gradient != nullptr)
        context.fillLinearGradient(path, gradient->colors, {x1, y1}, {x2, y2}, rule);
}

void fillRadial(DrawContext& context, const Path& path, Kit::FillRule rule, Gradient* gradient, float x, float y,
                float radius) {
    if (gradient != nullptr)
        context.fillRadialGradient(path, gradient->colors, {x, y}, radius, rule);
}

Gradient* createGradient(Canvas& canvas, float offset1, int red1, int green1, int blue1, int alpha1, float offset2,
                         int red2, int green2, int blue2, int alpha2) {
    return canvas.createGradient(
        {offset1, makeColor(red1, green1, blue1, alpha1), offset2, makeColor(red2, green2, blue2, alpha2)});
}

void bindPathPainting(CanvasClass& canvas) {
    canvas.method("drawPath", withPath(drawPath))
        .method("fillPath", withPath(fillPath))
        .method("fillPathLinearGradient", withPath(fillLinear))
        .method("fillPathRadialGradient", withPath(fillRadial))
        .method("createGradient", createGradient);
}

void bindTransforms(CanvasClass& canvas) {
    canvas.method("setScale", [](Canvas& self, float x, float y) { self.pushTransform(Transform::scaling(x, y)); })
        .method("translate",
                [](Canvas& self, float x, float y) {
                    self.pushTransform(Transform::translation({x, y}));
                })
        .method("rotate",
                [](Canvas& self, float degrees, float x, float y) {
                    self.pushTransform(Transform::rotation(degrees, {x, y}));
                })
        .method("popTransform", &Canvas::popTransform);
}

/// Bitmaps and fonts belong to the skin, which outlives every script context.
void bindSkinAssets(mvnbind::Context& context, CanvasClass& canvas) {
    mvnbind::Class<Kit::Bitmap>(context)
        .property("width", &Kit::Bitmap::getWidth)
        .property("height", &Kit::Bitmap::getHeight);
    mvnbind::Class<Kit::Font>{context};
    canvas.method("getBitmap", [](Canvas& self, const char* key) { return self.getSkin().getBitmap(key); })
        .method("getFont",
                [](Canvas& self, const char* key) { return self.getSkin().getWithFallback<const Kit::Font*>(key); });
}

void bindGradientClass(mvnbind::Context& context) {
    mvnbind::Class<Gradient>(context)
        .method("addColorStop", [](Gradient& self, float offset, int red, int green, int blue,
                                   int alpha) { self.colors.addStop(offset, makeColor(red, green, blue, alpha)); })
        .method("forget", [](Gradient& self) { self.canvas.forgetGradient(self); });
}

void bindNativeHandlerClass(mvnbind::Context& context) {
    using Handler = Canvas::NativeHandler;
    mvnbind::Class<Handler>(context)
        .method("update", &Handler::update)
        .method("draw",
                [](Handler& self, Canvas* canvas) {
                    if (canvas != nullptr)
                        self.draw(*canvas, canvas->getDrawContext());
                })
        .method("forget", [](Handler& self) { delete &self; });
}

} // namespace

void bindCanvasScriptClass(mvnbind::Context& context) {
    auto canvas = bindControlClass<Canvas, CustomEditableVectorBox>(context, "Canvas");
    bindSettings(canvas);
    bindShapes(canvas);
    bindPathBuilding(canvas);
    bindPathPainting(canvas);
    bindTransforms(canvas);
    bindSkinAssets(context, canvas);
    bindGradientClass(context);
    bindNativeHandlerClass(context);
}

} // namespace Fendrel
