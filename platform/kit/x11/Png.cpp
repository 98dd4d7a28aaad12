// Cairo's own PNG reader stops at 32767 rows, which a filmstrip can exceed, so libpng is called directly.
#include "platform/kit/graphics/Backend.h"

#include <png.h>

#include <span>

namespace Kit::Backend {
namespace {

std::size_t pixelCount(const Bitmap& bitmap) {
    return static_cast<std::size_t>(bitmap.getWidth()) * bitmap.getHeight();
}

} // namespace

bool decodePng(std::string_view bytes, Bitmap& bitmap) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!png_image_finish_read(&image, nullptr, bitmap.row(0), 0, nullptr))
        return false;
    for (Pixel& pixel : std::span(bitmap.row(0), pixelCount(bitmap)))
        pixel = faded(pixel | 0xFF000000, pixel >> 24);
    return true;
}

std::string encodePng(const Bitmap& bitmap) {
    std::vector<Color> colors(pixelCount(bitmap));
    std::transform(bitmap.row(0), bitmap.row(0) + colors.size(), colors.begin(), unpremultiplied);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap.getWidth();
    image.height = bitmap.getHeight();
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string bytes(size, '\0');
    bytes.resize(png_image_write_to_memory(&image, bytes.data(), &size, 0, colors.data(), 0, nullptr) ? size : 0);
    return bytes;
}

} // namespace Kit::Backend
