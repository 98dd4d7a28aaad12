// Making and examining the pictures of GUI tests.
#pragma once

#include "platform/kit/graphics/Bitmap.h"

#include <gmock/gmock.h>

namespace Kit {

void PrintTo(Color color, std::ostream* out);
void PrintTo(Point point, std::ostream* out);
void PrintTo(const Rect& rect, std::ostream* out);

} // namespace Kit

namespace Testing {

inline constexpr Kit::Color kRed{255, 0, 0};
inline constexpr Kit::Color kGreen{0, 255, 0};
inline constexpr Kit::Color kBlue{0, 0, 255};

/// Matches a colour whose four channels are each within `tolerance` of the expected ones.
testing::Matcher<Kit::Color> isNear(Kit::Color expected, int tolerance = 2);

/// Plain frames of one size, one below the other.
std::unique_ptr<Kit::Bitmap> makeFilmstrip(Kit::Point frameSize, const std::vector<Kit::Color>& frames);

int countPixels(const Kit::Bitmap& bitmap, Kit::Color color);
/// The box around all pixels that differ from `background`; empty when there are none.
Kit::Rect getInkBounds(const Kit::Bitmap& bitmap, Kit::Color background = Kit::kTransparent);
bool savePng(const Kit::Bitmap& bitmap, const std::string& path);

} // namespace Testing
