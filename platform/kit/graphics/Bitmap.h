// An image in memory: a decoded PNG, an offscreen picture or the picture of a frame.
#pragma once

#include "platform/kit/graphics/Color.h"
#include "platform/kit/graphics/Geometry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kit {

class Bitmap {
public:
    /// A transparent image, its size rounded up to whole pixels. Null for an empty or unreasonably large size.
    static std::unique_ptr<Bitmap> create(Point size);
    /// Null unless the bytes are a sound PNG file of a reasonable size.
    static std::unique_ptr<Bitmap> fromPng(std::string_view bytes);
    /// Empty on failure.
    std::string toPng() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    Point getSize() const { return {static_cast<double>(width), static_cast<double>(height)}; }
    Rect getBounds() const { return Rect::ofSize(getSize()); }

    /// Transparent outside the image.
    Color getPixel(int x, int y) const;
    /// Rows follow each other without gaps.
    Pixel* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const Pixel* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }

    /// Replaces each pixel by the mean of the square that reaches `radius` pixels to every side.
    void boxBlur(int radius);

private:
    Bitmap(int columns, int rows);

    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};

} // namespace Kit
