/*
 * Keeps the items of a panel, and passes values between the controls that share a parameter, the
 * listener for edits and the plug-in. Three collections overlap: `ownedItems` for lifetime,
 * `itemRegistry` for lookup by name, and `controlsByTag` for values. An edit arrives in
 * `valueChanged` and a change from the plug-in in `onParameterChanged`; both spread through
 * `forEachControl`. Since scripts can run at many of these points, objects are kept alive and
 * looked up again before use.
 */
#include "gui/panels/root/CustomPluginUI.h"

#include "engine/base/json/Value.h"
#include "engine/host/shell/VstPlugin.h"
#include "gui/panels/root/CustomMouseObserver.h"

// Setting a control's value can run a script that rebinds or destroys items, so loops that do so go over a copy.

namespace Fendrel {
namespace {

/// The entry that has both the key and the value, or the end.
template <typename Multimap, typename Value>
auto findEntry(Multimap& entries, const typename Multimap::key_type& key, const Value* value) {
    // Several entries can share a key, so the pointer decides. It is only compared, not followed.
    const auto [first, last] = entries.equal_range(key);
    const auto found = std::find_if(first, last, [value](const auto& entry) { return entry.second == value; });
    return found == last ? entries.end() : found;
}

template <typename Multimap, typename Value>
void eraseEntry(Multimap& entries, const typename Multimap::key_type& key, const Value* value) {
    if (const auto found = findEntry(entries, key, value); found != entries.end())
        entries.erase(found);
}

} // namespace

CustomPluginUI::CustomPluginUI(Kit::ControlListener& editListener, VstPlugin& owner)
    : controlListener(editListener), plugin(owner) {
    ownerUi = this;
}

MainTimer& CustomPluginUI::getMainTimer() const {
    return plugin.getMainTimer();
}

void CustomPluginUI::loadPanel(const mvnjson::value& description) {
    if (description.isObject()) {
        // The registry is keyed by name, so the entry must go while the old name still stands.
        // After `setName`, it would be looked for under the new one.
        unregisterItem(*this);
        setName(description.getString("class"));
        init(description, *this);
    }
    // By the item's tag: a control may carry a number of its own in its tag, such as a key its note.
    for (const auto& [name, item] : itemRegistry) {
        if (Kit::Control* const control = item->getControl(); control != nullptr && item->getParameterTag() >= 0) {
            control->setListener(this);
            bind(*control, item->getParameterTag());
        }
    }
    initialBounds = getBounds();
}

void CustomPluginUI::retireItemsBelow() {
    CustomContainer::retireItemsBelow();
    // Then those that are registered but lie in no container of this UI.
    while (!ownedItems.empty()) {
        // `held` keeps the item valid through all the steps, whatever `destroy` lets go of. The
        // loop ends because `disown` takes the item out of `ownedItems`.
        CustomPanelItem& item = nextUnplacedItem();
        const auto held = item.keepAlive();
        item.destroy();
        item.retire();
        // An item in the middle of its own "whenDeleted" has not let go yet.
        item.ownerUi = nullptr;
        disown(item);
    }
}

CustomPanelItem& CustomPluginUI::nextUnplacedItem() const {
    // In the order of the registry: by name, and under one name in the order of registration.
    for (const auto& [name, item] : itemRegistry) {
        if (item != this && ownedItems.contains(item))
            return *item;
    }
    // What is left was unregistered but still points here. These items come in no particular
    // order, as the set has none.
    return **ownedItems.begin();
}

void CustomPluginUI::onRetire() {
    removeAll();
    // The list holds plain pointers, so this deletes no observer. One that is destroyed later
    // finds nothing to remove.
    observers.clear();
}

void CustomPluginUI::registerItem(CustomPanelItem& item) {
    // The window is found by name like the others but does not own itself, or `retireItemsBelow`
    // would come to retire it as one of its own items.
    if (&item != this)
        ownedItems.insert(&item);
    itemRegistry.emplace(item.getName(), &item);
}

void CustomPluginUI::unregisterItem(CustomPanelItem& item) {
    // The binding is found by the item's present tag, so a tag must not change before its old
    // binding is gone; `rebindControl` takes both tags for this reason.
    if (const Kit::Control* const control = item.getControl())
        unbind(*control, item.getParameterTag());
    eraseEntry(itemRegistry, item.getName(), &item);
}

void CustomPluginUI::disown(CustomPanelItem& item) {
    unregisterItem(item);
    ownedItems.erase(&item);
    // A listener that is not this UI is left in place.
    if (Kit::Control* const control = item.getControl(); control != nullptr && control->getListener() == this)
        control->setListener(nullptr);
    // A drag must not go on with a pointer to an item that has left.
    if (dragSource == &item)
        dragSource = nullptr;
}

std::vector<CustomPanelItem*> CustomPluginUI::getControls(const char* className) const {
    std::vector<CustomPanelItem*> items;
    for (auto [entry, last] = itemRegistry.equal_range(className); entry != last; ++entry)
        items.push_back(entry->second);
    return items;
}

int CustomPluginUI::getParameterIndex(const mvnjson::value& description) const {
    return description.getInt("parameter", kNoTag);
}

int CustomPluginUI::getNumParameters() const {
    return plugin.getAeffect()->numParams;
}

void CustomPluginUI::listenTo(Kit::Control& control) {
    control.setListener(this);
    control.setValue(plugin.getParameter(control.getTag()));
}

bool CustomPluginUI::isBound(const Kit::Control* control, int tag) const {
    return findEntry(controlsByTag, tag, control) != controlsByTag.end();
}

void CustomPluginUI::bind(Kit::Control& control, int tag) {
    // A multimap would take the same pair twice, and one `unbind` would then leave a binding
    // behind.
    if (!isBound(&control, tag))
        controlsByTag.emplace(tag, &control);
}

void CustomPluginUI::unbind(const Kit::Control& control, int tag) {
    eraseEntry(controlsByTag, tag, &control);
}

void CustomPluginUI::rebindControl(Kit::Control& control, int oldTag, int newTag) {
    unbind(control, oldTag);
    // Without a new tag, the control keeps its value and its listener, but no parameter reaches it
    // any more.
    if (newTag < 0)
        return;
    bind(control, newTag);
    control.setListener(this);
    // Last, when the new binding stands, because a script that this runs may rebind or destroy the
    // control.
    control.setValue(plugin.getParameter(newTag));
}

template <typename Function>
void CustomPluginUI::forEachControl(int tag, Function function) {
    const auto self = keepAlive();
    std::vector<Kit::Control*> controls;
    for (auto [entry, last] = controlsByTag.equal_range(tag); entry != last; ++entry)
        controls.push_back(entry->second);

    // Each control is looked up again before it is touched. If A, B and C share a tag and a script
    // run by A destroys B, B's binding is gone and its pointer in the copy is skipped. This relies
    // on controls being unbound before they die. The `Ref` then holds the control while `function`
    // runs.
    for (Kit::Control* const control : controls) {
        if (isBound(control, tag))
            function(*Kit::Ref(control));
    }
}

void CustomPluginUI::valueChanged(Kit::Control& control) {
    const auto self = keepAlive();
    const Kit::Ref<Kit::Control> edited(&control);
    // The listener hears of the edit before the other controls follow. The value is read anew for
    // each of them, so a change made on the way reaches those that come later.
    controlListener.valueChanged(control);
    forEachControl(control.getTag(), [&control](Kit::Control& other) {
        if (&other != &control)
            other.setValue(control.getValue());
    });
}

void CustomPluginUI::onParameterChanged(int tag, float value) {
    forEachControl(tag, [value](Kit::Control& control) {
        control.setValue(value);
        // `fromView` gives null for a control that is no item. The event comes after the value is
        // set.
        if (CustomPanelItem* const item = fromView(&control); item != nullptr && item->wantAutomationNotifications)
            item->callScriptEvent("whenAutomated", {value});
    });
}

void CustomPluginUI::refreshControls() {
    const auto self = keepAlive();
    // A script can retire the UI in the middle of the loop, so this is tested before each
    // parameter.
    for (int tag = 0; !isRetired() && tag < getNumParameters(); ++tag)
        onParameterChanged(tag, plugin.getParameter(tag));
}

void CustomPluginUI::moveDrag(Kit::Point point) {
    if (dragSource == nullptr)
        return;
    const auto self = keepAlive();
    // A handler on the target may delete the source or the UI, so both are held until the tracker
    // returns.
    const auto source = dragSource->keepAlive();
    dropTracker.onDragMove(*source, source->fromFrame(point), PanelItemDataPackage());
}

void CustomPluginUI::endDrag(Kit::Point point) {
    if (dragSource == nullptr)
        return;
    const auto self = keepAlive();
    const auto source = dragSource->keepAlive();
    dropTracker.onDrop(*source, source->fromFrame(point), PanelItemDataPackage());
    // Cleared only after the drop, so that its handlers can still ask for `getDragSource`.
    dragSource = nullptr;
}

void CustomPluginUI::tellObservers(Kit::View& view, std::string_view event) {
    const auto self = keepAlive();
    for (CustomMouseObserver* const observer : std::vector(observers)) {
        // An earlier handler may have deleted this observer. The list is asked first, as
        // `isWatching` would read a dead object.
        if (std::ranges::count(observers, observer) > 0 && observer->isWatching(view))
            observer->callScriptEvent(event);
    }
}

void CustomPluginUI::setBounds(const Kit::Rect& newBounds) {
    CustomContainer::setBounds(newBounds);
    // The frame takes only the size, whatever the panel's position.
    if (Kit::Frame* const host = getFrame())
        host->setBounds(Kit::Rect::ofSize(newBounds.size()));
}

void CustomPluginUI::attached() {
    // The parent is asked for the frame, since the base class learns of the attachment only
    // afterwards.
    if (Kit::Frame* const host = getParent()->getFrame())
        host->addMouseObserver(*this);
    CustomContainer::attached();
}

void CustomPluginUI::removed() {
    // Before the base class is told, while the frame can still be reached.
    if (Kit::Frame* const host = getFrame())
        host->removeMouseObserver(*this);
    CustomContainer::removed();
}

} // namespace Fendrel
