#include "platform/kit/graphics/DrawContext.h"

#include "platform/kit/graphics/Backend.h"

#include <cmath>

namespace Kit {
namespace {

/// The back ends compute in fixed point, which overflows a little further out.
constexpr Rect kSafeArea{-4e6, -4e6, 4e6, 4e6};

struct PixelArea {
    explicit PixelArea(const Rect& rect)
        : left(toPixel(rect.left)), top(toPixel(rect.top)), right(toPixel(rect.right)), bottom(toPixel(rect.bottom)) {}

    int left, top, right, bottom;
};

std::uint32_t toByte(double fraction) {
    return static_cast<std::uint32_t>(std::clamp(toPixel(fraction * 255), 0, 255));
}

void blendArea(Bitmap& target, const Rect& rect, Pixel pixel) {
    if (rect.isEmpty() || pixel == 0)
        return;
    const PixelArea area(rect);
    for (int y = area.top; y < area.bottom; ++y) {
        const std::span row(target.row(y) + area.left, target.row(y) + area.right);
        if (pixel >> 24 == 255)
            std::ranges::fill(row, pixel);
        else
            for (Pixel& below : row)
                below = blended(pixel, below);
    }
}

/// Lays `source`, with its top left corner at `origin`, over the part `rect` of the target.
void blendBitmap(Bitmap& target, const Rect& rect, const Bitmap& source, Point origin, std::uint32_t alpha) {
    const Rect covered = rect.intersected(source.getBounds().movedTo(origin));
    if (covered.isEmpty())
        return;
    const PixelArea area(covered);
    const int originX = toPixel(origin.x);
    const int originY = toPixel(origin.y);
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* from = source.row(y - originY) + (area.left - originX);
        for (Pixel& below : std::span(target.row(y) + area.left, target.row(y) + area.right)) {
            const Pixel above = alpha == 255 ? *from : faded(*from, alpha);
            below = above >> 24 == 255 ? above : blended(above, below);
            ++from;
        }
    }
}

/// Copies the pixels of `area`. Where it reaches beyond `limits`, those along their edges repeat.
std::unique_ptr<Bitmap> copyExtended(const Bitmap& source, const Rect& area, const Rect& limits, std::uint32_t alpha) {
    auto copy = Bitmap::create(area.size());
    if (!copy)
        return nullptr;
    const PixelArea from(area);
    const PixelArea valid(limits);
    for (int y = 0; y < copy->getHeight(); ++y) {
        const Pixel* row = source.row(std::clamp(from.top + y, valid.top, valid.bottom - 1));
        for (int x = 0; x < copy->getWidth(); ++x)
            copy->row(y)[x] = faded(row[std::clamp(from.left + x, valid.left, valid.right - 1)], alpha);
    }
    return copy;
}

/// Resampling would fade the edges of a bitmap into the emptiness around it, over half a stretched pixel. So it is
/// given a margin, which the clip cuts off again. Only what lies under the clip is copied.
void drawStretched(Backend::Painter& painter, Backend::Placement placement, const Bitmap& source, const Rect& part,
                   std::uint32_t alpha) {
    constexpr double kWidestFilter = 16;
    const Transform map = placement.transform;
    const auto inverse = map.inverted();
    placement.clip = placement.clip.intersected(map.apply(part).rounded());
    if (!inverse || part.isEmpty() || placement.clip.isEmpty())
        return;
    const auto margin = [=](double scale) { return std::min(std::ceil(1 / std::abs(scale)), kWidestFilter) + 1; };
    const Rect needed = inverse->apply(placement.clip).intersected(part).roundedOutward();
    const Rect area = needed.inset(-margin(map.xx), -margin(map.yy));
    if (const auto copy = copyExtended(source, area, part, alpha)) {
        placement.transform = Transform::translation(area.topLeft()).then(map);
        painter.drawBitmap(placement, *copy);
    }
}

double alignedLeft(const Rect& rect, double width, Alignment alignment) {
    switch (alignment) {
    case Alignment::Centre:
        return rect.centre().x - width / 2;
    case Alignment::Right:
        return rect.right - width;
    default:
        return rect.left;
    }
}

} // namespace

DrawContext::DrawContext(Bitmap& bitmap) : target(bitmap) {
    state.clip = bitmap.getBounds();
}

DrawContext::~DrawContext() = default;

Backend::Painter& DrawContext::getPainter() {
    if (!painter)
        painter = Backend::Painter::create(target);
    return *painter;
}

std::optional<Backend::Placement> DrawContext::place(const Rect& bounds, double margin) const {
    const Rect covered = state.transform.apply(bounds.inset(-margin, -margin)).roundedOutward().inset(-1, -1);
    if (!state.transform.inverted() || covered.intersected(kSafeArea) != covered || !covered.overlaps(state.clip))
        return std::nullopt;
    return Backend::Placement{state.transform, covered.intersected(state.clip), state.antialiased};
}

Color DrawContext::withAlpha(Color color) const {
    return color.withAlpha(static_cast<std::uint8_t>(std::lround(color.alpha * state.alpha)));
}

void DrawContext::multiplyAlpha(float factor) {
    state.alpha *= factor > 0 ? std::min(factor, 1.0f) : 0;
}

void DrawContext::clipTo(const Rect& rect) {
    const Rect narrowed = state.transform.apply(rect).rounded().intersected(state.clip);
    state.clip = rect.isEmpty() || narrowed.isEmpty() ? Rect{} : narrowed;
}

Rect DrawContext::getClip() const {
    const auto inverse = state.transform.inverted();
    return inverse ? inverse->apply(state.clip) : Rect{};
}

void DrawContext::drawPoint(Point point, Color color) {
    fillRect(Rect::at(point.rounded(), {1, 1}), color);
}

void DrawContext::drawLine(Point from, Point to) {
    const bool upright = from.x == to.x;
    if (!state.antialiased && state.transform.isTranslation() && (upright || from.y == to.y)) {
        if (!(state.lineWidth > 0))
            return;
        const double width = std::max(toPixel(state.lineWidth), 1);
        const double before = std::floor(width / 2);
        fillRect(upright ? Rect{from.x - before, from.y, from.x - before + width, to.y}
                         : Rect{from.x, from.y - before, to.x, from.y - before + width},
                 state.strokeColor);
        return;
    }
    Path line;
    line.moveTo(from);
    line.lineTo(to);
    strokePath(line);
}

void DrawContext::fillRect(const Rect& rect, Color color) {
    if (!std::isfinite(rect.width() + rect.height()))
        return;
    const Rect onTarget = rect.normalised().movedBy({state.transform.dx, state.transform.dy});
    const Rect pixels = onTarget.rounded();
    if (state.transform.isTranslation() && (!state.antialiased || pixels == onTarget))
        return blendArea(target, pixels.intersected(state.clip), premultiplied(withAlpha(color)));

    Path path;
    path.addRect(rect);
    fillWithColor(path, FillRule::NonZero, color);
}

void DrawContext::drawRect(const Rect& rect, DrawStyle style) {
    if (style != DrawStyle::Stroked)
        fillRect(rect, state.fillColor);
    if (style == DrawStyle::Filled || !(state.lineWidth > 0))
        return;

    const double width = state.antialiased ? state.lineWidth : std::max(state.lineWidth, 1.0);
    const Rect outer = rect.normalised();
    const Rect inner = outer.inset(width, width);
    if (inner.isEmpty()) {
        fillRect(outer, state.strokeColor);
    } else if (state.antialiased || !state.transform.isTranslation()) {
        Path ring;
        ring.addRect(outer);
        ring.addRect(inner);
        fillWithColor(ring, FillRule::EvenOdd, state.strokeColor);
    } else {
        fillRect({outer.left, outer.top, outer.right, inner.top}, state.strokeColor);
        fillRect({outer.left, inner.bottom, outer.right, outer.bottom}, state.strokeColor);
        fillRect({outer.left, inner.top, inner.left, inner.bottom}, state.strokeColor);
        fillRect({inner.right, inner.top, outer.right, inner.bottom}, state.strokeColor);
    }
}

void DrawContext::drawEllipse(const Rect& rect, DrawStyle style) {
    Path ellipse;
    ellipse.addEllipse(rect);
    if (style != DrawStyle::Stroked)
        fillPath(ellipse);
    if (style != DrawStyle::Filled)
        strokeExactly(ellipse, {});
}

void DrawContext::drawArc(const Rect& rect, double degrees, double otherDegrees) {
    if (degrees == otherDegrees)
        return;
    Path arc;
    arc.addArc(rect, degrees, otherDegrees, otherDegrees > degrees);
    strokeExactly(arc, {});
}

void DrawContext::drawPolygon(std::span<const Point> points, DrawStyle style) {
    Path polygon;
    for (const Point point : points)
        polygon.lineTo(point);
    polygon.close();
    drawPath(polygon, style);
}

void DrawContext::drawPath(const Path& path, DrawStyle style) {
    if (style != DrawStyle::Stroked)
        fillPath(path);
    if (style != DrawStyle::Filled)
        strokePath(path);
}

void DrawContext::strokePath(const Path& path) {
    // A pen of odd width covers whole pixels only when it runs through their centres.
    const bool throughCentres = !state.antialiased && std::max(toPixel(state.lineWidth), 1) % 2 == 1;
    strokeExactly(path, throughCentres ? Point{0.5, 0.5} : Point{});
}

void DrawContext::strokeExactly(const Path& path, Point shift) {
    if (!path.isDrawable() || !(state.lineWidth > 0) || state.strokeColor.alpha == 0)
        return;
    constexpr double kLongestMitre = 5;
    const bool wouldVanish = !state.antialiased && state.transform.isTranslation() && state.lineWidth < 1;
    const double width = wouldVanish ? 1 : state.lineWidth;
    if (auto placement = place(path.getBounds(), width * kLongestMitre)) {
        placement->transform = placement->transform.then(Transform::translation(shift));
        getPainter().stroke(*placement, path, width, withAlpha(state.strokeColor));
    }
}

void DrawContext::fillPath(const Path& path, FillRule rule) {
    fillWithColor(path, rule, state.fillColor);
}

void DrawContext::fillWithColor(const Path& path, FillRule rule, Color color) {
    if (!path.isDrawable() || color.alpha == 0)
        return;
    if (const auto placement = place(path.getBounds()))
        getPainter().fill(*placement, path, rule, withAlpha(color));
}

// The systems disagree on what a gradient does beyond its ends, so its pixels are computed here.
template <typename OffsetAt>
void DrawContext::fillWithGradient(const Path& path, const Gradient& gradient, FillRule rule, OffsetAt offsetAt) {
    const auto placement = path.isDrawable() ? place(path.getBounds()) : std::nullopt;
    if (!placement)
        return;

    constexpr int kLastStep = 1024;
    std::array<Pixel, kLastStep + 1> ramp{};
    for (int step = 0; step <= kLastStep; ++step)
        ramp[step] = premultiplied(withAlpha(gradient.colorAt(static_cast<double>(step) / kLastStep)));

    const auto paint = Bitmap::create(placement->clip.size());
    const Transform fromPaint = Transform::translation(placement->clip.topLeft()).then(*state.transform.inverted());
    for (int y = 0; y < paint->getHeight(); ++y)
        for (int x = 0; x < paint->getWidth(); ++x) {
            const double offset = offsetAt(fromPaint.apply(Point{x + 0.5, y + 0.5}));
            paint->row(y)[x] =
                ramp[offset < 1 ? static_cast<int>(std::lround(std::max(offset, 0.0) * kLastStep)) : kLastStep];
        }
    getPainter().fill(*placement, path, rule, *paint);
}

void DrawContext::fillLinearGradient(const Path& path, const Gradient& gradient, Point from, Point to, FillRule rule) {
    const Point axis = to - from;
    const Point slope = axis * (1 / (axis.x * axis.x + axis.y * axis.y));
    fillWithGradient(path, gradient, rule,
                     [=](Point point) { return (point.x - from.x) * slope.x + (point.y - from.y) * slope.y; });
}

void DrawContext::fillRadialGradient(const Path& path, const Gradient& gradient, Point centre, double radius,
                                     FillRule rule) {
    fillWithGradient(path, gradient, rule, [=](Point point) {
        const Point ray = point - centre;
        return std::sqrt(ray.x * ray.x + ray.y * ray.y) / radius;
    });
}

void DrawContext::drawBitmap(const Bitmap& bitmap, const Rect& rect, Point offset, float alpha) {
    const Point origin = rect.topLeft() - offset;
    const Rect shown = rect.intersected(bitmap.getBounds().movedTo(origin));
    const std::uint32_t opacity = toByte(std::min(alpha, 1.0f) * state.alpha);
    if (shown.isEmpty() || opacity == 0 || !std::isfinite(origin.x + origin.y))
        return;

    if (state.transform.isTranslation()) {
        const Rect area = state.transform.apply(shown).rounded().intersected(state.clip);
        return blendBitmap(target, area, bitmap, state.transform.apply(origin).rounded(), opacity);
    }

    auto placement = place(shown);
    if (!placement)
        return;
    if (state.transform.xy == 0 && state.transform.yx == 0) {
        placement->transform = Transform::translation(origin).then(state.transform);
        const Rect source = shown.movedBy(-origin).rounded().intersected(bitmap.getBounds());
        return drawStretched(getPainter(), *placement, bitmap, source, opacity);
    }

    // Cutting the part out first keeps the neighbouring frames of a filmstrip from bleeding into its edges.
    const auto part = Bitmap::create(shown.size());
    if (!part)
        return;
    blendBitmap(*part, part->getBounds(), bitmap, (origin - shown.topLeft()).rounded(), opacity);
    placement->transform = Transform::translation(shown.topLeft()).then(state.transform);
    getPainter().drawBitmap(*placement, *part);
}

void DrawContext::drawText(std::string_view text, const Rect& rect, Alignment alignment, bool antialiased) {
    if (!state.font || text.empty() || state.textColor.alpha == 0)
        return;
    const Font& font = *state.font;
    const double width = font.getTextWidth(text);
    const Point baseline =
        Point{alignedLeft(rect, width, alignment), rect.centre().y + (font.getAscent() - font.getDescent()) / 2}
            .rounded();

    const Scope scope(*this);
    state.antialiased = antialiased;
    if (!state.transform.isTranslation())
        fillWithColor(font.getTypeface().outline(text, baseline), FillRule::NonZero, state.textColor);
    else if (const auto placement = place(Rect::at(baseline, {width, 0}), 2 * font.getSize()))
        getPainter().drawText(*placement, font.getTypeface(), text, state.transform.apply(baseline).rounded(),
                              withAlpha(state.textColor));

    const double thickness = std::max(toPixel(font.getSize() / 14), 1);
    const Rect rule = Rect::at(baseline, {width, thickness});
    if (font.getStyle() & kUnderline)
        fillRect(rule.movedBy({0, thickness}), state.textColor);
    if (font.getStyle() & kStrikeout)
        fillRect(rule.movedBy({0, -std::round(font.getSize() * 0.3)}), state.textColor);
}

} // namespace Kit
