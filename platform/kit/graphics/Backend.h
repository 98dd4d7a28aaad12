// What the drawing code needs of a system. x11/ and win32/ each define all of it; nothing outside the kit uses it.
#pragma once

#include "platform/kit/graphics/Bitmap.h"
#include "platform/kit/graphics/Path.h"

namespace Kit::Backend {

/// `bitmap` has the size that the file declares.
bool decodePng(std::string_view bytes, Bitmap& bitmap);
std::string encodePng(const Bitmap& bitmap);

struct FontRequest {
    std::string family;
    double size = 0;
    bool bold = false;
    bool italic = false;
};

/// One face at one size. Texts are UTF-8, possibly broken.
class Typeface {
public:
    static std::unique_ptr<Typeface> fromSystem(const FontRequest& request);
    virtual ~Typeface() = default;

    virtual double getAscent() const = 0;
    virtual double getDescent() const = 0;
    virtual double measure(std::string_view text) = 0;
    virtual Path outline(std::string_view text, Point baseline) = 0;
};

class FontFiles {
public:
    static std::unique_ptr<FontFiles> create();
    virtual ~FontFiles() = default;

    virtual bool add(std::string_view bytes) = 0;
    /// Null when no file holds the family.
    virtual std::unique_ptr<Typeface> open(const FontRequest& request) = 0;
};

/// Where a shape lands. The transform can be inverted; the clip is made of whole pixels of the target.
struct Placement {
    Transform transform;
    Rect clip;
    bool antialiased = false;
};

/// Draws into one bitmap. Pixel (x, y) is the square from (x, y) to (x + 1, y + 1). The pixels are up to date when
/// a call returns, and others may change them between calls.
class Painter {
public:
    static std::unique_ptr<Painter> create(Bitmap& target);
    virtual ~Painter() = default;

    virtual void fill(const Placement& placement, const Path& path, FillRule rule, Color color) = 0;
    /// Takes each pixel's colour from `paint`, which covers the clip exactly.
    virtual void fill(const Placement& placement, const Path& path, FillRule rule, const Bitmap& paint) = 0;
    virtual void stroke(const Placement& placement, const Path& path, double width, Color color) = 0;
    /// The whole bitmap, smoothly resampled, with its top left corner at (0, 0).
    virtual void drawBitmap(const Placement& placement, const Bitmap& bitmap) = 0;
    /// Upright text; `baseline` is a pixel of the target, and the transform is not used.
    virtual void drawText(const Placement& placement, Typeface& typeface, std::string_view text, Point baseline,
                          Color color) = 0;
};

} // namespace Kit::Backend
