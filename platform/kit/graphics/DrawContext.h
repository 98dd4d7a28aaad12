// Draws into a bitmap. Views are handed one for the frame's picture; make another over any bitmap to draw offscreen.
#pragma once

#include "platform/kit/graphics/Bitmap.h"
#include "platform/kit/graphics/Font.h"
#include "platform/kit/graphics/Gradient.h"
#include "platform/kit/graphics/Path.h"

#include <span>

namespace Kit {

namespace Backend {
class Painter;
struct Placement;
} // namespace Backend

enum class DrawStyle { Stroked, Filled, FilledAndStroked };

/// Antialiased strokes are centred on their exact geometry. Aliased ones name pixels: a line of width 1 from (2, 5) to
/// (6, 5) sets the pixels 2 to 5 of row 5. Shapes that are not finite are not drawn.
class DrawContext {
    struct State {
        Transform transform;
        Rect clip;
        Color fillColor = kWhite;
        Color strokeColor = kBlack;
        Color textColor = kWhite;
        const Font* font = nullptr;
        double lineWidth = 1;
        float alpha = 1;
        bool antialiased = false;
    };

public:
    /// Restores every setting, the clip and the transform when it ends.
    class Scope {
    public:
        explicit Scope(DrawContext& owner) : context(owner), saved(owner.state) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { context.state = saved; }

    private:
        DrawContext& context;
        State saved;
    };

    explicit DrawContext(Bitmap& bitmap);
    ~DrawContext();

    Bitmap& getTarget() { return target; }

    void setFillColor(Color color) { state.fillColor = color; }
    void setStrokeColor(Color color) { state.strokeColor = color; }
    void setTextColor(Color color) { state.textColor = color; }
    /// Borrowed. Without a font no text is drawn.
    void setFont(const Font* font) { state.font = font; }
    void setLineWidth(double width) { state.lineWidth = width; }
    double getLineWidth() const { return state.lineWidth; }
    void setAntialiased(bool on) { state.antialiased = on; }
    /// Fades all that is drawn from now on.
    void multiplyAlpha(float factor);

    const Transform& getTransform() const { return state.transform; }
    void setTransform(const Transform& transform) { state.transform = transform; }
    /// Coordinates go through `transform` first, and then through what was in effect before.
    void addTransform(const Transform& transform) { state.transform = transform.then(state.transform); }
    void translate(Point by) { addTransform(Transform::translation(by)); }

    /// Narrows the clip, which stays an upright rectangle of whole pixels.
    void clipTo(const Rect& rect);
    Rect getClip() const;

    void drawPoint(Point point, Color color);
    void drawLine(Point from, Point to);
    void fillRect(const Rect& rect, Color color);
    /// The stroke lies inside the rectangle.
    void drawRect(const Rect& rect, DrawStyle style);
    void drawEllipse(const Rect& rect, DrawStyle style);
    /// Strokes the angles between the two, whichever is the larger, of the ellipse in `rect`.
    void drawArc(const Rect& rect, double degrees, double otherDegrees);
    void drawPolygon(std::span<const Point> points, DrawStyle style);

    void drawPath(const Path& path, DrawStyle style);
    void strokePath(const Path& path);
    void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
    void fillLinearGradient(const Path& path, const Gradient& gradient, Point from, Point to,
                            FillRule rule = FillRule::NonZero);
    void fillRadialGradient(const Path& path, const Gradient& gradient, Point centre, double radius,
                            FillRule rule = FillRule::NonZero);

    /// Shows the bitmap at its own size in `rect`, with its point `offset` at the top left corner.
    void drawBitmap(const Bitmap& bitmap, const Rect& rect, Point offset = {}, float alpha = 1);
    /// One line of UTF-8, centred vertically in `rect` and not clipped to it.
    void drawText(std::string_view text, const Rect& rect, Alignment alignment, bool antialiased = true);

private:
    Backend::Painter& getPainter();
    std::optional<Backend::Placement> place(const Rect& bounds, double margin = 0) const;
    Color withAlpha(Color color) const;
    void strokeExactly(const Path& path, Point shift);
    void fillWithColor(const Path& path, FillRule rule, Color color);
    template <typename OffsetAt>
    void fillWithGradient(const Path& path, const Gradient& gradient, FillRule rule, OffsetAt offsetAt);

    Bitmap& target;
    std::unique_ptr<Backend::Painter> painter;
    State state;
};

} // namespace Kit
