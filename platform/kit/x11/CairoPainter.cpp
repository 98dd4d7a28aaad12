#include "platform/kit/Handle.h"
#include "platform/kit/graphics/Backend.h"
#include "platform/kit/x11/FreeTypeFace.h"

#include <cairo.h>

namespace Kit::X11 {
namespace {

using Backend::Placement;
using Surface = Handle<cairo_surface_t, cairo_surface_destroy>;
using Context = Handle<cairo_t, cairo_destroy>;

/// Shares the bitmap's pixels.
Surface surfaceOver(const Bitmap& bitmap) {
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<Pixel*>(bitmap.row(0)));
    return Surface(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, bitmap.getWidth(),
                                                       bitmap.getHeight(), bitmap.getWidth() * sizeof(Pixel)));
}

void setColor(cairo_t* cairo, Color color) {
    cairo_set_source_rgba(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

void setTransform(cairo_t* cairo, const Transform& map) {
    const cairo_matrix_t matrix{map.xx, map.yx, map.xy, map.yy, map.dx, map.dy};
    cairo_set_matrix(cairo, &matrix);
}

void trace(cairo_t* cairo, const Placement& placement, const Path& path) {
    setTransform(cairo, placement.transform);
    for (const auto& [verb, points] : path.getSegments()) {
        switch (verb) {
        case Path::Verb::Move:
            cairo_move_to(cairo, points[0].x, points[0].y);
            break;
        case Path::Verb::Line:
            cairo_line_to(cairo, points[0].x, points[0].y);
            break;
        case Path::Verb::Curve:
            cairo_curve_to(cairo, points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y);
            break;
        case Path::Verb::Close:
            cairo_close_path(cairo);
            break;
        }
    }
}

void fillPath(cairo_t* cairo, const Placement& placement, const Path& path, FillRule rule) {
    trace(cairo, placement, path);
    cairo_set_fill_rule(cairo, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cairo);
}

class CairoPainter final : public Backend::Painter {
public:
    explicit CairoPainter(Bitmap& target) : surface(surfaceOver(target)) {}

    void fill(const Placement& placement, const Path& path, FillRule rule, Color color) override {
        const Context cairo = begin(placement);
        setColor(cairo.get(), color);
        fillPath(cairo.get(), placement, path, rule);
    }

    void fill(const Placement& placement, const Path& path, FillRule rule, const Bitmap& paint) override {
        const Context cairo = begin(placement);
        cairo_set_source_surface(cairo.get(), surfaceOver(paint).get(), placement.clip.left, placement.clip.top);
        fillPath(cairo.get(), placement, path, rule);
    }

    void stroke(const Placement& placement, const Path& path, double width, Color color) override {
        const Context cairo = begin(placement);
        setColor(cairo.get(), color);
        trace(cairo.get(), placement, path);
        cairo_set_line_width(cairo.get(), width);
        cairo_stroke(cairo.get());
    }

    void drawBitmap(const Placement& placement, const Bitmap& bitmap) override {
        const Context cairo = begin(placement);
        setTransform(cairo.get(), placement.transform);
        cairo_set_source_surface(cairo.get(), surfaceOver(bitmap).get(), 0, 0);
        cairo_paint(cairo.get());
    }

    void drawText(const Placement& placement, Backend::Typeface& typeface, std::string_view text, Point baseline,
                  Color color) override {
        auto& face = static_cast<FreeTypeFace&>(typeface);
        const Context cairo = begin(placement);
        setColor(cairo.get(), color);
        for (const auto& [glyph, x] : face.layOut(text)) {
            FreeTypeFace::Mask& mask = face.maskOf(*glyph, placement.antialiased);
            if (mask.coverage.empty())
                continue;
            const Surface stencil(cairo_image_surface_create_for_data(mask.coverage.data(), CAIRO_FORMAT_A8, mask.width,
                                                                      mask.height, mask.stride));
            cairo_mask_surface(cairo.get(), stencil.get(), baseline.x + toPixel(x) + mask.left, baseline.y + mask.top);
        }
    }

private:
    /// A context for each shape: one that meets an error stays broken for good.
    Context begin(const Placement& placement) {
        cairo_surface_mark_dirty(surface.get());
        Context cairo(cairo_create(surface.get()));
        const Rect& clip = placement.clip;
        cairo_rectangle(cairo.get(), clip.left, clip.top, clip.width(), clip.height());
        cairo_clip(cairo.get());
        cairo_set_antialias(cairo.get(), placement.antialiased ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        return cairo;
    }

    Surface surface;
};

} // namespace
} // namespace Kit::X11

std::unique_ptr<Kit::Backend::Painter> Kit::Backend::Painter::create(Bitmap& target) {
    return std::make_unique<X11::CairoPainter>(target);
}
