// Colours, and the premultiplied pixels that bitmaps store.
#pragma once

#include <cstdint>

namespace Kit {

/// Not premultiplied.
struct Color {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t alpha = 255;

    constexpr Color withAlpha(std::uint8_t newAlpha) const { return {red, green, blue, newAlpha}; }
    constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color kTransparent{255, 255, 255, 0};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kBlack{0, 0, 0, 255};

/// 0xAARRGGBB, the colour channels multiplied by alpha.
using Pixel = std::uint32_t;

/// Every channel times `factor` / 255, rounded. Two channels share one multiplication.
constexpr Pixel faded(Pixel pixel, std::uint32_t factor) {
    constexpr Pixel kLanes = 0x00FF00FF;
    const auto scale = [factor](Pixel lanes) {
        const Pixel product = lanes * factor + 0x00800080;
        return ((product + ((product >> 8) & kLanes)) >> 8) & kLanes;
    };
    return scale(pixel & kLanes) | scale((pixel >> 8) & kLanes) << 8;
}

constexpr Pixel blended(Pixel above, Pixel below) {
    return above + faded(below, 255 - (above >> 24));
}

constexpr Pixel premultiplied(Color color) {
    return faded(0xFF000000 | Pixel{color.red} << 16 | Pixel{color.green} << 8 | color.blue, color.alpha);
}

constexpr Color unpremultiplied(Pixel pixel) {
    const Pixel alpha = pixel >> 24;
    if (alpha == 0)
        return kTransparent;
    const auto channel = [=](int shift) {
        const Pixel value = (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha;
        return static_cast<std::uint8_t>(value < 255 ? value : 255);
    };
    return {channel(16), channel(8), channel(0), static_cast<std::uint8_t>(alpha)};
}

} // namespace Kit
