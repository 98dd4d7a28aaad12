// A button's place among others of which only one is set. GUI thread only.
#pragma once

#include "gui/skin/SkinClass.h"
#include "platform/kit/views/View.h"

namespace Fendrel {

/// In a bound group, all buttons share one parameter, and each stands for an equal part of its range.
class RadioGroup {
public:
    RadioGroup() = default;
    explicit RadioGroup(const SkinClass& skin);

    /// Empty for a button on its own.
    const std::string& getName() const { return name; }
    bool isBound() const { return !name.empty() && size != 0; }

    /// Whether a value of a bound group lies in this button's part.
    bool covers(float value) const;
    /// The value that selects this button.
    float getValue() const;

    /// The views among which the other members are looked for.
    std::vector<Kit::Ref<Kit::View>> getViewsInReach(const Kit::View& button) const;

private:
    float getStart() const { return static_cast<float>(index) / static_cast<float>(size); }
    float getEnd() const { return (static_cast<float>(index) + 1) / static_cast<float>(size); }

    std::string name;
    /// How many levels above the button's parent the search starts.
    int depth = 0;
    int index = 0;
    int size = 0;
};

} // namespace Fendrel
