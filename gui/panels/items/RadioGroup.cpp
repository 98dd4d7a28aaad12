/*
 * Works out which part of a parameter's range a radio button stands for, and which views to search
 * for the other members of its group. The arithmetic divides by `size`, so it holds only for a
 * bound group.
 */
#include "gui/panels/items/RadioGroup.h"

#include "dsp/maths/Clamp.h"
#include "platform/kit/controls/ScrollView.h"

namespace Fendrel {
namespace {

/// A scroll view and its viewport are one level to a skin.
const Kit::Container* levelAbove(const Kit::Container& container) {
    const Kit::Container* const parent = container.getParent();
    return dynamic_cast<const Kit::ScrollView*>(parent) != nullptr ? parent->getParent() : parent;
}

} // namespace

RadioGroup::RadioGroup(const SkinClass& skin)
    : name(skin.getString("radioGroup")), depth(skin.get("radioDepth", 0)), index(skin.get("radioIndex", 0)),
      size(skin.get("radioSize", 0)) {}

// Parts are half open: with a size of 4, 0.25 belongs to index 1, not 0. Only the last part
// includes its end, or 1 would belong to no button.
bool RadioGroup::covers(float value) const {
    return (value >= getStart() && value < getEnd()) || (value == 1.0f && getEnd() == 1.0f);
}

float RadioGroup::getValue() const {
    // The ends of the range are hit exactly, the parts between at their middle: a size of 4 gives
    // 0, 0.375, 0.625 and 1.
    if (index == 0)
        return 0.0f;
    return getEnd() == 1.0f ? 1.0f : Dsp::clampUnit((getStart() + getEnd()) / 2);
}

std::vector<Kit::Ref<Kit::View>> RadioGroup::getViewsInReach(const Kit::View& button) const {
    const Kit::Container* top = button.getParent();
    for (int level = 0; level < depth && top != nullptr; ++level)
        top = levelAbove(*top);
    if (top == nullptr)
        return {};

    std::vector<Kit::Ref<Kit::View>> views;
    for (const Kit::Ref<Kit::View>& child : top->getChildren()) {
        views.push_back(child);
        if (const Kit::Container* const inner = child->asContainer(); inner != nullptr && depth != 0)
            views.insert(views.end(), inner->getChildren().begin(), inner->getChildren().end());
    }
    return views;
}

} // namespace Fendrel
