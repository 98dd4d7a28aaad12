/*
 * Draws paths, bitmaps and text into a Bitmap through a GDI+ image that shares its pixels, so the
 * bitmap must outlive the painter. Each operation calls begin to set clip, smoothing and
 * transform, draws, and calls end to make sure that the pixels are written. Fills map their points
 * beforehand and draw with no world transform, while strokes and bitmaps leave the mapping to
 * GDI+.
 */
#include "platform/kit/win32/GdiPlusFace.h"

namespace Kit::Win32 {
namespace {

using Backend::Placement;

/// How far, in pixels, the straight pieces of a curve may stray from it.
constexpr float kFlatness = 0.1f;

// Applies the transform to the points themselves, so a caller that wants GDI+ to do the mapping
// passes an empty one.
GdiPath toGdiPath(const Path& path, const Transform& transform, FillRule rule) {
    std::vector<Gdi::PointF> points;
    std::vector<BYTE> types;
    const auto add = [&](Point point, Gdi::PathPointType type) {
        const Point mapped = transform.apply(point);
        points.emplace_back(static_cast<float>(mapped.x), static_cast<float>(mapped.y));
        types.push_back(type);
    };
    // GDI+ refuses a whole path for one subpath of a single point.
    const auto dropLoneStart = [&] {
        // The mask matters: a start that was closed at once carries the closing flag too, and
        // still is a single point.
        if (!types.empty() && (types.back() & Gdi::PathPointTypePathTypeMask) == Gdi::PathPointTypeStart) {
            points.pop_back();
            types.pop_back();
        }
    };

    for (const Path::Segment& segment : path.getSegments()) {
        switch (segment.verb) {
        case Path::Verb::Move:
            dropLoneStart();
            add(segment.points[0], Gdi::PathPointTypeStart);
            break;
        case Path::Verb::Line:
            add(segment.points[0], Gdi::PathPointTypeLine);
            break;
        case Path::Verb::Curve:
            for (const Point point : segment.points)
                add(point, Gdi::PathPointTypeBezier);
            break;
        case Path::Verb::Close:
            // Closing adds no point; it is a flag on the last point of the subpath.
            types.back() |= Gdi::PathPointTypeCloseSubpath;
            break;
        }
    }
    dropLoneStart();
    return created<GdiPath, Gdi::GpPath>(GdipCreatePath2, points.data(), types.data(), static_cast<int>(points.size()),
                                         rule == FillRule::EvenOdd ? Gdi::FillModeAlternate : Gdi::FillModeWinding);
}

class GdiPlusPainter final : public Backend::Painter {
public:
    explicit GdiPlusPainter(Bitmap& target) : image(imageOver(target)) {
        GdipSetPageUnit(graphics.get(), Gdi::UnitPixel);
        // Puts whole coordinates on the edges of pixels instead of their centers, so a rectangle
        // from 0 to 10 covers exactly ten pixels.
        GdipSetPixelOffsetMode(graphics.get(), Gdi::PixelOffsetModeHalf);
    }

    void fill(const Placement& placement, const Path& path, FillRule rule, Color color) override {
        fillWith(solidBrush(color), placement, path, rule);
    }

    void fill(const Placement& placement, const Path& path, FillRule rule, const Bitmap& paint) override {
        const GdiImage source = imageOver(paint);
        const auto brush = created<GdiBrush, Gdi::GpTexture>(GdipCreateTexture, source.get(), Gdi::WrapModeTile);
        // Moves the texture's origin to the corner of the clip. With a clip at (30, 20), pixel (5,
        // 5) of the paint lands on (35, 25).
        GdipTranslateTextureTransform(static_cast<Gdi::GpTexture*>(brush.get()), placement.clip.left,
                                      placement.clip.top, Gdi::MatrixOrderAppend);
        // Copies texture pixels unblended. The mode stays set, so drawBitmap chooses its own.
        GdipSetInterpolationMode(graphics.get(), Gdi::InterpolationModeNearestNeighbor);
        fillWith(brush, placement, path, rule);
    }

    void stroke(const Placement& placement, const Path& path, double width, Color color) override {
        const auto pen = created<Handle<Gdi::GpPen, GdipDeletePen>, Gdi::GpPen>(
            GdipCreatePen1, toArgb(color), static_cast<float>(width), Gdi::UnitWorld);
        // The points stay unmapped and begin sets the transform, so the pen is scaled as well: a
        // width of 2 at double scale becomes 4 pixels.
        const GdiPath outline = toGdiPath(path, {}, FillRule::NonZero);
        begin(placement, placement.transform);
        // Thin pens are drawn by a rule of their own, which need not honour the pixel offset. An outline has no such
        // rule.
        if (width == 1 && GdipWidenPath(outline.get(), pen.get(), nullptr, kFlatness) == Gdi::Ok) {
            // GdipWidenPath has replaced the line by its outline. Where parts of that overlap, the
            // winding rule fills them, while the alternate rule would leave holes.
            GdipSetPathFillMode(outline.get(), Gdi::FillModeWinding);
            GdipFillPath(graphics.get(), solidBrush(color).get(), outline.get());
        } else {
            GdipDrawPath(graphics.get(), pen.get(), outline.get());
        }
        end();
    }

    void drawBitmap(const Placement& placement, const Bitmap& bitmap) override {
        begin(placement, placement.transform);
        GdipSetInterpolationMode(graphics.get(), Gdi::InterpolationModeBilinear);
        // States the size explicitly, so one bitmap pixel is one unit before the transform,
        // whatever resolution the image claims.
        GdipDrawImageRectI(graphics.get(), imageOver(bitmap).get(), 0, 0, bitmap.getWidth(), bitmap.getHeight());
        end();
    }

    void drawText(const Placement& placement, Backend::Typeface& typeface, std::string_view text, Point baseline,
                  Color color) override {
        // Text ignores the placement's transform: the baseline is already in pixels of the target.
        begin(placement, {});
        // The cast relies on the typeface being a GdiPlusFace, the kind that both factories for
        // this backend return.
        static_cast<GdiPlusFace&>(typeface).draw(graphics.get(), text, baseline, color, placement.antialiased);
        end();
    }

private:
    void fillWith(const GdiBrush& brush, const Placement& placement, const Path& path, FillRule rule) {
        begin(placement, {});
        GdipFillPath(graphics.get(), brush.get(), toGdiPath(path, placement.transform, rule).get());
        end();
    }

    void begin(const Placement& placement, const Transform& map) {
        const Rect& clip = placement.clip;
        // The clip is given in world coordinates, so the former transform has to go first; only
        // then do the numbers mean pixels of the target. The new transform is set last and leaves
        // the clip where it is.
        GdipResetWorldTransform(graphics.get());
        GdipSetClipRectI(graphics.get(), toPixel(clip.left), toPixel(clip.top), toPixel(clip.width()),
                         toPixel(clip.height()), Gdi::CombineModeReplace);
        GdipSetSmoothingMode(graphics.get(),
                             placement.antialiased ? Gdi::SmoothingModeAntiAlias : Gdi::SmoothingModeNone);
        const auto matrix = created<Handle<Gdi::GpMatrix, GdipDeleteMatrix>, Gdi::GpMatrix>(
            GdipCreateMatrix2, map.xx, map.yx, map.xy, map.yy, map.dx, map.dy);
        GdipSetWorldTransform(graphics.get(), matrix.get());
    }

    // Waits until GDI+ is done, since others read the bitmap's memory directly.
    void end() { GdipFlush(graphics.get(), Gdi::FlushIntentionSync); }

    // Comes first so that it is destroyed last, after the graphics and the image.
    GdiPlusUse gdiPlus;
    GdiImage image;
    GdiGraphics graphics = graphicsOn(image);
};

} // namespace
} // namespace Kit::Win32

std::unique_ptr<Kit::Backend::Painter> Kit::Backend::Painter::create(Bitmap& target) {
    return std::make_unique<Win32::GdiPlusPainter>(target);
}
