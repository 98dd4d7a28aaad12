/*
 * Prints Kit values in test messages, and builds, measures and saves bitmaps. The printers stand
 * in namespace Kit because GoogleTest finds PrintTo through the namespace of the argument. Colours
 * are premultiplied before they meet stored pixels, so callers pass them plain.
 */
#include "tests/support/kit/Pictures.h"

#include "platform/os/Files.h"

namespace Kit {

// The plus promotes each channel to int, as a byte would be printed as a character.
void PrintTo(Color color, std::ostream* out) {
    *out << '(' << +color.red << ", " << +color.green << ", " << +color.blue << ", " << +color.alpha << ')';
}

void PrintTo(Point point, std::ostream* out) {
    *out << '(' << point.x << ", " << point.y << ')';
}

void PrintTo(const Rect& rect, std::ostream* out) {
    *out << '(' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ')';
}

} // namespace Kit

namespace Testing {
namespace {

// The largest difference decides: with a tolerance of 2, a channel of 253 matches 255 but 252
// fails the whole colour.
MATCHER_P2(IsWithin, tolerance, expected, "") {
    return std::max({std::abs(arg.red - expected.red), std::abs(arg.green - expected.green),
                     std::abs(arg.blue - expected.blue), std::abs(arg.alpha - expected.alpha)}) <= tolerance;
}

} // namespace

testing::Matcher<Kit::Color> isNear(Kit::Color expected, int tolerance) {
    return IsWithin(tolerance, expected);
}

std::unique_ptr<Kit::Bitmap> makeFilmstrip(Kit::Point frameSize, const std::vector<Kit::Color>& frames) {
    auto strip = Kit::Bitmap::create({frameSize.x, frameSize.y * static_cast<double>(frames.size())});
    for (int y = 0; y < strip->getHeight(); ++y)
        std::fill_n(strip->row(y), strip->getWidth(), Kit::premultiplied(frames[y / Kit::toPixel(frameSize.y)]));
    return strip;
}

int countPixels(const Kit::Bitmap& bitmap, Kit::Color color) {
    // Counts in one sweep to the end of the last row, which needs rows that follow each other
    // without padding.
    return static_cast<int>(std::count(bitmap.row(0), bitmap.row(bitmap.getHeight()), Kit::premultiplied(color)));
}

Kit::Rect getInkBounds(const Kit::Bitmap& bitmap, Kit::Color background) {
    std::optional<Kit::Rect> box;
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (bitmap.row(y)[x] != Kit::premultiplied(background)) {
                const auto pixel = Kit::Rect::at({static_cast<double>(x), static_cast<double>(y)}, {1, 1});
                // The first pixel found starts the box, so the origin is not drawn into it. Pixels
                // (2, 3) and (5, 4) give (2, 3, 6, 5).
                box = box.value_or(pixel).united(pixel);
            }
    return box.value_or(Kit::Rect{});
}

bool savePng(const Kit::Bitmap& bitmap, const std::string& path) {
    return Fendrel::writeWholeFile(path, bitmap.toPng());
}

} // namespace Testing
