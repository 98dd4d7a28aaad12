/*
 * Collects rectangles to redraw, merging them so that none overlap and their number stays bounded.
 */
#include "platform/kit/views/DirtyRegion.h"

namespace Kit {
namespace {

/// Each rectangle costs one walk through the views.
constexpr std::size_t kMaxRects = 64;

double areaOf(const Rect& rect) {
    return rect.width() * rect.height();
}

} // namespace

void DirtyRegion::add(Rect rect) {
    if (rect.isEmpty())
        return;
    for (;;) {
        auto partner = std::ranges::find_if(rects, [&](const Rect& other) { return other.overlaps(rect); });
        // At the limit, the rectangle whose area grows least takes the new one in.
        if (partner == rects.end() && rects.size() >= kMaxRects)
            partner = std::ranges::min_element(
                rects, {}, [&](const Rect& other) { return areaOf(other.united(rect)) - areaOf(other); });
        if (partner == rects.end())
            break;
        // The union may overlap others that `rect` did not, so the search starts over.
        rect = rect.united(*partner);
        rects.erase(partner);
    }
    rects.push_back(rect);
}

} // namespace Kit
