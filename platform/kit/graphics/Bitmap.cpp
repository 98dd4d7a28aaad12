#include "platform/kit/graphics/Bitmap.h"

#include "platform/kit/graphics/Backend.h"

#include <array>
#include <cmath>

namespace Kit {
namespace {

constexpr double kMaxPixels = 1 << 26;
constexpr int kMaxBlurRadius = 1 << 20;

/// The size that a PNG file declares, or (0, 0) for any other file.
Point declaredPngSize(std::string_view bytes) {
    constexpr std::string_view kStart{"\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16};
    if (bytes.size() < kStart.size() + 8 || !bytes.starts_with(kStart))
        return {};
    const auto bigEndianAt = [bytes](std::size_t offset) {
        double value = 0;
        for (const char byte : bytes.substr(offset, 4))
            value = value * 256 + static_cast<unsigned char>(byte);
        return value;
    };
    return {bigEndianAt(kStart.size()), bigEndianAt(kStart.size() + 4)};
}

class ChannelSums {
public:
    void add(Pixel pixel, int times) {
        for (int channel = 0; channel < 4; ++channel)
            sums[channel] += static_cast<int>((pixel >> 8 * channel) & 0xFF) * times;
    }

    Pixel mean(int count) const {
        Pixel pixel = 0;
        for (int channel = 0; channel < 4; ++channel)
            pixel |= static_cast<Pixel>((sums[channel] + count / 2) / count) << 8 * channel;
        return pixel;
    }

private:
    std::array<int, 4> sums{};
};

/// A moving average along one row or column, whose end pixels count as repeating outward.
void blurLine(Pixel* first, int length, std::size_t step, int radius, std::vector<Pixel>& line) {
    line.resize(length);
    for (int i = 0; i < length; ++i)
        line[i] = first[i * step];

    const int last = length - 1;
    ChannelSums window;
    window.add(line.front(), radius);
    for (int i = 0; i <= std::min(radius, last); ++i)
        window.add(line[i], 1);
    window.add(line.back(), std::max(0, radius - last));

    for (int i = 0; i < length; ++i) {
        first[i * step] = window.mean(2 * radius + 1);
        window.add(line[std::max(i - radius, 0)], -1);
        window.add(line[std::min(i + radius + 1, last)], 1);
    }
}

} // namespace

Bitmap::Bitmap(int columns, int rows)
    : width(columns), height(rows), pixels(static_cast<std::size_t>(columns) * rows) {}

std::unique_ptr<Bitmap> Bitmap::create(Point size) {
    const double columns = std::ceil(size.x);
    const double rows = std::ceil(size.y);
    if (!(columns >= 1 && rows >= 1 && columns * rows <= kMaxPixels))
        return nullptr;
    return std::unique_ptr<Bitmap>(new Bitmap(static_cast<int>(columns), static_cast<int>(rows)));
}

std::unique_ptr<Bitmap> Bitmap::fromPng(std::string_view bytes) {
    auto bitmap = create(declaredPngSize(bytes));
    return bitmap && Backend::decodePng(bytes, *bitmap) ? std::move(bitmap) : nullptr;
}

std::string Bitmap::toPng() const {
    return Backend::encodePng(*this);
}

Color Bitmap::getPixel(int x, int y) const {
    return x >= 0 && x < width && y >= 0 && y < height ? unpremultiplied(row(y)[x]) : kTransparent;
}

void Bitmap::boxBlur(int radius) {
    if (radius < 1)
        return;
    radius = std::min(radius, kMaxBlurRadius);
    std::vector<Pixel> line;
    for (int y = 0; y < height; ++y)
        blurLine(row(y), width, 1, radius, line);
    for (int x = 0; x < width; ++x)
        blurLine(row(0) + x, height, width, radius, line);
}

} // namespace Kit
