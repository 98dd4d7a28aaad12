// The items of a menu or a list, as texts that may be paths into submenus. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Fendrel {

class TreeStructure {
public:
    /// Begins the flags of a menu entry, which are not displayed.
    static constexpr char kFlagsMarker = '\x01';

    /// Each of the `separatorSet`'s characters divides the levels of an item's path.
    explicit TreeStructure(std::string separatorSet = {}) : separators(std::move(separatorSet)) {}
    virtual ~TreeStructure() = default;

    const std::string& getSeparators() const { return separators; }
    void setSeparators(std::string separatorSet) { separators = std::move(separatorSet); }

    const std::vector<std::string>& getItems() const { return items; }
    int getNumItems() const { return static_cast<int>(items.size()); }
    /// Without the marker and the two characters after it. Empty for an index outside the list.
    std::string getDisplayText(int index) const;
    /// Views into the text; at least one, and empty ones count.
    std::vector<std::string_view> splitItem(std::string_view text) const;

    /// Ignores an empty text.
    void addItem(std::string text);
    /// Calls no hook.
    virtual void clear() { items.clear(); }
    /// Sorts by the bytes of the stored texts, and calls `itemChanged` for each of those places.
    virtual void sortFrom(int first);

protected:
    virtual void itemChanged(int /*index*/) {}
    virtual void changed() {}

private:
    std::vector<std::string> items;
    std::string separators;
};

/// Values are kept by index: sorting moves the texts only.
template <typename Data>
class TreeStructureWithData : public TreeStructure {
public:
    using TreeStructure::addItem;
    using TreeStructure::TreeStructure;

    /// With an empty text, the value goes to the last item, if that has none yet.
    void addItem(std::string text, Data value) {
        addItem(std::move(text));
        if (getNumItems() > 0)
            values.try_emplace(getNumItems() - 1, std::move(value));
    }

    /// Null when there is no such item, or it has no value.
    const Data* findData(int index) const {
        const auto found = values.find(index);
        return found == values.end() ? nullptr : &found->second;
    }

    void clear() override {
        TreeStructure::clear();
        values.clear();
    }

private:
    std::map<int, Data> values;
};

} // namespace Fendrel
