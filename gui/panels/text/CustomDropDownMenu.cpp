/*
 * Keeps a text box, a list of labelled values and the index of the current entry in step. A value
 * from outside goes through `setValue`, which finds the nearest entry; a choice in the menu goes
 * through `choose`, which keeps the exact entry and reports the edit. `setCurrent` changes only
 * the index and the text. Scripts can alter the entries at any time, so an index is tested before
 * it is used.
 */
#include "gui/panels/text/CustomDropDownMenu.h"

#include "engine/base/json/Value.h"
#include "gui/panels/base/ItemScripts.h"
#include "gui/widgets/popups/Menu.h"
#include "platform/kit/views/Frame.h"

#include <cmath>
#include <limits>

namespace Fendrel {

using Kit::MouseResult;

void CustomDropDownMenu::init(const mvnjson::value& description, CustomPluginUI& ui) {
    // First, so that the value which the base sets finds its entry.
    if (description.contains("values")) {
        const auto& labels = description.getArray("labels");
        const auto& values = description.getArray("values");
        // The labels set the number of entries, and a missing value counts as 0: three labels with
        // the values 0.2 and 0.7 give 0.2, 0.7 and 0. Without "values", the labels are not read at
        // all.
        for (std::size_t index = 0; index < labels.size(); ++index)
            entries.addItem(labels[index].asString(), index < values.size() ? values[index].asFloat() : 0.0f);
    }
    CustomEditableVectorBox::init(description, ui);
}

std::string CustomDropDownMenu::getEntry(int index) const {
    return hasEntry(index) ? entries.getItems()[index] : std::string();
}

void CustomDropDownMenu::setCurrent(int index) {
    // An index outside the list is stored as well, and the old text stays.
    current = index;
    if (hasEntry(index))
        setText(entries.getDisplayText(index));
}

float CustomDropDownMenu::getCurrentValue() const {
    const float* const stored = entries.findData(current);
    return stored != nullptr ? *stored : 0.0f;
}

void CustomDropDownMenu::setPrefix(std::string newPrefix) {
    prefix = std::move(newPrefix);
    invalidate();
}

int CustomDropDownMenu::findNearestEntry(float target) const {
    int nearest = 0;
    float leastDistance = std::numeric_limits<float>::infinity();
    for (int index = 0; index < entries.getNumItems(); ++index) {
        const float* const stored = entries.findData(index);
        // Only a smaller distance replaces the find, so the first of equals wins: among 0, 0.5,
        // 0.5 and 1, a target of 0.5 gives index 1. The result is 0 when no entry has a value, and
        // also for an empty list, which the caller must rule out.
        if (stored != nullptr && std::abs(*stored - target) < leastDistance) {
            leastDistance = std::abs(*stored - target);
            nearest = index;
        }
    }
    return nearest;
}

void CustomDropDownMenu::setValue(float newValue) {
    CustomEditableVectorBox::setValue(newValue);
    if (entries.getNumItems() == 0)
        return;
    current = findNearestEntry(newValue);
    setText(entries.getDisplayText(current));
}

MouseResult CustomDropDownMenu::onMouseDown(const Kit::MouseEvent& event) {
    // The menu comes first when a button is in both masks. With the default masks, no press gets
    // as far as the editor.
    if (event.has(menuButton))
        return showMenu(toFrame(event.position));
    if (event.has(editButton))
        return CustomEditableVectorBox::onMouseDown(event);
    callScriptEvent("onMenuClosed");
    return MouseResult::Handled;
}

MouseResult CustomDropDownMenu::showMenu(Kit::Point position) {
    callScriptEvent("whenShowing");
    // Fetched after the event, whose handler may fill the entries or take the box off its frame.
    const Kit::Ref<Kit::Frame> host = getFrame();
    if (!host)
        return MouseResult::Handled;

    const int chosen = Menu{numItemsPerColumn}.buildMenu(*host, position, entries, current);
    // Timers run while the menu is open, and may have cleared the entries.
    if (!hasEntry(chosen))
        return MouseResult::Handled;
    // Choosing the current entry again is no edit: neither the listener nor the change event hears
    // of it.
    if (chosen == current) {
        callScriptEvent("onMenuClosed");
        return MouseResult::Handled;
    }
    choose(chosen);
    return MouseResult::HandledOnce;
}

void CustomDropDownMenu::choose(int index) {
    current = index;
    // Read after `current` is set, as it looks there. The copy also lets `fireChanged` report this
    // choice even if a script has moved `current` during `valueChanged`.
    const float chosenValue = getCurrentValue();
    setText(entries.getDisplayText(index));
    // Not through `setValue`, which would pick the first of several entries that share the value.
    storeValue(chosenValue);
    valueChanged();
    fireChanged(chosenValue);
}

void bindDropDownScriptClass(mvnbind::Context& context) {
    using DropDown = CustomDropDownMenu;
    // "addEntry" and "clearEntries" work on the list alone: the index and the shown text stay as
    // they were until a value or an index is set.
    bindControlClass<DropDown, CustomEditableVectorBox>(context, "DropDown")
        .method("addEntry", [](DropDown& self, const char* label, float value) { self.entries.addItem(label, value); })
        .method("getEntry", &DropDown::getEntry)
        .method("clearEntries", [](DropDown& self) { self.entries.clear(); })
        .property("numEntries", [](DropDown& self) { return self.entries.getNumItems(); })
        .property("current", &DropDown::getCurrent, &DropDown::setCurrent)
        .property("currentValue", &DropDown::getCurrentValue)
        .property("prefix", &DropDown::getPrefix, &DropDown::setPrefix)
        .property(
            "separators", [](DropDown& self) { return self.entries.getSeparators(); },
            [](DropDown& self, std::string separators) { self.entries.setSeparators(std::move(separators)); })
        .field("menuButton", &DropDown::menuButton)
        .field("editButton", &DropDown::editButton)
        .field("numItemsPerColumn", &DropDown::numItemsPerColumn);
}

} // namespace Fendrel
