/*
 * Gives panel items their life cycle, their place in the tree, their parameter binding and their
 * script events. An item joins a UI through init, at the latest when a parent that can find a UI
 * takes it in, and leaves it through retire, after which its events reach no script. An item has
 * one holder at a time: a parent view, or the owner that adopted it as a page. Script handlers may
 * remove the item they run on, so methods hold a reference to it and read ownerUi again
 * afterwards.
 */
#include "gui/panels/base/CustomPanelItem.h"

#include "engine/base/json/Value.h"
#include "engine/script/Context.h"
#include "gui/panels/base/ItemKeeper.h"
#include "gui/panels/root/CustomPluginUI.h"

#include <limits>
#include <stdexcept>

namespace Fendrel {
namespace {

/// Drawing, input and destruction recurse through nested panels, on the host's stack.
constexpr int kMaxNesting = 100;

int toInt32(std::int64_t number) {
    using Limits = std::numeric_limits<int>;
    // Limits the number instead of wrapping it: 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(number, Limits::min(), Limits::max()));
}

} // namespace

void CustomPanelItem::init(const mvnjson::value& description, CustomPluginUI& ui) {
    ownerUi = &ui;
    // A tag that was set before init wins over the description's.
    if (parameterTag == kNoTag)
        parameterTag = ui.getParameterIndex(description);
    ui.registerItem(*this);

    if (Kit::Control* const control = getControl()) {
        control->setTag(parameterTag);
        if (parameterTag != kNoTag)
            ui.listenTo(*control);
    }
    wantChangesNotifications = ui.defaultWantChangesNotifications;
    // The bound parameter becomes the base, so the offset starts at 0.
    vstParameter = parameterTag;
    wantAutomationNotifications = false;
}

void CustomPanelItem::destroy() {
    // Removal may drop the last other reference, and leaveKeeper still needs the item.
    const auto self = keepAlive();
    if (Kit::View* const holder = holderOf(*self))
        holder->asContainer()->removeView(*self);
    leaveKeeper();
}

void CustomPanelItem::retire() {
    // The flag is set before anything else, so a handler that leads back here finds the work
    // already begun and returns.
    if (std::exchange(retired, true))
        return;
    const auto self = keepAlive();
    // Those below go first, so that a container hears of its end after all that it holds.
    retireItemsBelow();
    // Has to come before the script object is invalidated and ownerUi cleared, since the event
    // travels through both.
    if (wantDeleteNotifications)
        callScriptEvent("whenDeleted");
    onRetire();

    timerCall.cancel();
    lifetime.end();
    invalidateScriptObject();
    // Cleared before the call, so that the item no longer counts as part of the UI while it is
    // being disowned.
    if (CustomPluginUI* const ui = std::exchange(ownerUi, nullptr))
        ui->disown(*this);
    leaveKeeper();
}

void CustomPanelItem::retireItemsIn(const std::vector<Kit::Ref<Kit::View>>& views) {
    for (const Kit::Ref<Kit::View>& view : views) {
        // An item sees to its own descendants. A plain container cannot, so its children are
        // searched here, in a copy of the list because retiring may change the original.
        if (CustomPanelItem* const item = fromView(view.get()))
            item->retire();
        else if (const Kit::Container* const container = view->asContainer())
            retireItemsIn(std::vector(container->getChildren()));
    }
}

void CustomPanelItem::retireItemsBelow() {
    retireItemsIn(getViewsBelow());
}

// Returns a copy, which also keeps the views alive while handlers take them out of the container.
std::vector<Kit::Ref<Kit::View>> CustomPanelItem::getViewsBelow() {
    const Kit::Container* const container = getItemView().asContainer();
    return container != nullptr ? container->getChildren() : std::vector<Kit::Ref<Kit::View>>();
}

void CustomPanelItem::leaveKeeper() {
    if (keeper != nullptr)
        keeper->release(*this);
}

Kit::View* CustomPanelItem::holderOf(Kit::View& view) {
    const CustomPanelItem* const item = fromView(&view);
    // A page belongs to its owner even while its view has no parent, so walks up the tree must go
    // through here to pass it.
    return item != nullptr && item->pageOwner != nullptr ? &item->pageOwner->getItemView() : view.getParent();
}

CustomPluginUI* CustomPanelItem::findUi() {
    if (ownerUi != nullptr)
        return ownerUi;
    // An item that was never registered can still lie below a UI in the view tree.
    for (Kit::View* above = getItemView().getParent(); above != nullptr; above = above->getParent()) {
        if (auto* const ui = dynamic_cast<CustomPluginUI*>(above))
            return ui;
    }
    return nullptr;
}

void CustomPanelItem::registerView(CustomPanelItem* item) {
    // Items that already have a UI are left alone, as a second init would register them twice.
    // Retired ones do not come back.
    if (item == nullptr || item->ownerUi != nullptr || item->retired)
        return;
    if (CustomPluginUI* const ui = findUi(); ui != nullptr && !ui->isRetired()) {
        const auto held = item->keepAlive();
        item->init(mvnjson::value(mvnjson::Kind::Object), *ui);
    }
}

bool CustomPanelItem::canTakeIn(CustomPanelItem& item) {
    const bool isRoot = item.ownerUi == &item;
    if (isRoot || item.retired || holderOf(item.getItemView()) != nullptr)
        return false;
    // Refuses an item that is this one or lies above it, since the tree would then contain itself:
    // with B inside A, B cannot take in A.
    for (Kit::View* above = &getItemView(); above != nullptr; above = holderOf(*above)) {
        if (above == &item.getItemView())
            return false;
    }
    return true;
}

void CustomPanelItem::accountForNesting(const CustomPanelItem& item) {
    std::vector<CustomPanelItem*> ancestors;
    for (Kit::View* above = &getItemView(); above != nullptr; above = holderOf(*above)) {
        if (CustomPanelItem* const ancestor = fromView(above))
            ancestors.push_back(ancestor);
    }
    // The list starts with this item and ends at the top. Taking in an item with 2 levels below
    // it, under 3 ancestors, makes 5 levels in all, and the ancestors then record at least 3, 4
    // and 5. The limit is tested before any of them changes, so a refusal leaves the counts as
    // they were.
    int levels = item.levelsBelow;
    if (levels + std::ssize(ancestors) > kMaxNesting)
        throw std::runtime_error("Panels are nested too deeply");
    for (CustomPanelItem* const ancestor : ancestors)
        ancestor->levelsBelow = std::max(ancestor->levelsBelow, ++levels);
}

Kit::Ref<Kit::View> CustomPanelItem::takeIn(CustomPanelItem* item) {
    if (item == nullptr)
        return nullptr;
    // Taken before the item leaves its keeper, whose reference may be the last one.
    auto view = item->keepAlive();
    registerView(item);
    if (!canTakeIn(*item))
        return nullptr;
    // May throw, and so comes before leaveKeeper: a refused item stays with its keeper.
    accountForNesting(*item);
    item->leaveKeeper();
    return view;
}

void CustomPanelItem::addItem(CustomPanelItem* item) {
    if (const auto view = takeIn(item))
        getItemView().asContainer()->addView(view);
}

void CustomPanelItem::removeItem(CustomPanelItem* item) {
    if (item == nullptr)
        return;
    // Lets the item survive being unregistered, so that its view can still be removed.
    const auto view = item->keepAlive();
    if (ownerUi != nullptr)
        ownerUi->unregisterItem(*item);
    getItemView().asContainer()->removeView(*view);
}

Kit::Ref<Kit::View> CustomPanelItem::adoptPage(CustomPanelItem* item) {
    auto page = takeIn(item);
    // Set only once the item is accepted, because a refused one may already be another owner's
    // page.
    if (page)
        item->pageOwner = this;
    return page;
}

void CustomPanelItem::disownPage(Kit::View& page) {
    if (CustomPanelItem* const item = fromView(&page))
        item->pageOwner = nullptr;
}

void CustomPanelItem::toFront() {
    const auto self = keepAlive();
    const Kit::Ref<Kit::Container> parent = self->getParent();
    // The order of modal items, which lie in the frame itself, is that of their stack.
    if (!parent || parent == self->getFrame())
        return;
    // Taking the view out and adding it again puts it last among its siblings. The owner is
    // checked a second time because the removal may have ended the ownership.
    if (pageOwner != nullptr) {
        // Around the owner's own operations, which would take the page out of its list.
        if (parent->Kit::Container::removeView(*self) && pageOwner != nullptr)
            parent->Kit::Container::addView(self);
    } else if (parent->removeView(*self)) {
        parent->addView(self);
    }
}

void CustomPanelItem::setVstParameter(int newBase) {
    if (getControl() == nullptr)
        return;
    // Read before the base changes, because it is derived from it: with base 10 and tag 12 the
    // offset is 2, and a new base of 20 gives tag 22.
    const std::int64_t offset = getVstParameterOffset();
    vstParameter = newBase;
    rebind(newBase + offset);
}

int CustomPanelItem::getVstParameterOffset() const {
    // The difference is formed in 64 bits, where it cannot overflow, and then limited.
    return toInt32(std::int64_t{parameterTag} - vstParameter);
}

void CustomPanelItem::setVstParameterOffset(int offset) {
    if (getControl() != nullptr)
        rebind(std::int64_t{vstParameter} + offset);
}

void CustomPanelItem::rebind(std::int64_t newTag) {
    // Callers must have checked that there is a control.
    Kit::Control& control = *getControl();
    const int oldTag = std::exchange(parameterTag, toInt32(newTag));
    control.setTag(parameterTag);
    control.invalidate();
    // The UI needs the old tag as well, to find the binding that is to be replaced.
    if (ownerUi != nullptr)
        ownerUi->rebindControl(control, oldTag, parameterTag);
}

float CustomPanelItem::getBoundDefaultValue(float ownDefault) const {
    // A bound item takes the parameter's present value. The caller's default serves only without a
    // UI or a parameter.
    return ownerUi != nullptr && parameterTag != kNoTag ? ownerUi->getParameterValue(parameterTag) : ownDefault;
}

mvnbind::Context* CustomPanelItem::getEventContext() const {
    return ownerUi != nullptr ? ownerUi->getScriptContext() : nullptr;
}

void CustomPanelItem::callScriptEvent(std::string_view event, std::initializer_list<mvnbind::Value> arguments) {
    // Without a UI or a context the event is dropped silently.
    if (mvnbind::Context* const context = getEventContext()) {
        const auto self = keepAlive();
        context->callScriptEvent(this, event, arguments);
    }
}

void CustomPanelItem::fireChanged(float newValue) {
    if (wantChangesNotifications)
        callScriptEvent("whenChanged", {newValue});
}

void CustomPanelItem::addTimer(int intervalMs) {
    if (ownerUi == nullptr)
        return;
    // A negative interval would turn into a huge unsigned one, so it becomes 0.
    const auto interval = static_cast<std::uint32_t>(std::max(intervalMs, 0));
    timerCall = ownerUi->getMainTimer().scheduleCall(this, &CustomPanelItem::onTimer, interval);
}

bool CustomPanelItem::onTimer() {
    const auto self = keepAlive();
    mvnbind::Context* const context = getEventContext();
    // A script error counts as false, like a missing context, and does not reach the timer that
    // makes the call.
    try {
        return context != nullptr && context->callScriptMethod<bool>(this, "onTimer");
    } catch (const mvnbind::DukErrorException&) {
        return false;
    }
}

void CustomPanelItem::setForcedVariant(std::string variant) {
    forcedVariant = std::move(variant);
    markDirty();
}

bool CustomPanelItem::fireMouseDown(const Kit::MouseEvent& event) {
    const auto [x, y] = toScriptPoint(event.position);
    // A double click is reported in place of a click, not in addition to it. Other buttons or
    // combinations are left to the caller, as the result false tells.
    if (event.isOnly(Kit::kLeftButton))
        callScriptEvent(event.has(Kit::kDoubleClick) ? "whenDoubleClick" : "whenClick", {x, y});
    else if (event.isOnly(Kit::kRightButton))
        callScriptEvent("whenRightClick", {x, y});
    else
        return false;
    return true;
}

bool CustomPanelItem::fireMouseMoved(const Kit::MouseEvent& event) {
    if (!event.isOnly(Kit::kLeftButton))
        return false;
    const auto self = keepAlive();
    // Taken first, because the handler may move the item or one of its parents.
    const Kit::Point inFrame = self->toFrame(event.position);
    const auto [x, y] = toScriptPoint(event.position);
    callScriptEvent("whenDrag", {x, y});
    // The handler may have retired the item, hence the fresh look at ownerUi. The UI does not
    // forward its own moves to itself.
    if (ownerUi != nullptr && ownerUi != this)
        ownerUi->moveDrag(inFrame);
    return true;
}

bool CustomPanelItem::fireMouseUp(const Kit::MouseEvent& event) {
    const bool isLeft = event.isOnly(Kit::kLeftButton);
    if (!isLeft && !event.isOnly(Kit::kRightButton))
        return false;
    const auto self = keepAlive();
    // Converted before the handler runs, for the same reason as in fireMouseMoved: the drag must
    // end where the mouse was let go, even if the script moves the item.
    const Kit::Point inFrame = self->toFrame(event.position);
    const auto [x, y] = toScriptPoint(event.position);
    callScriptEvent(isLeft ? "whenRelease" : "whenRightRelease", {x, y});
    if (ownerUi != nullptr && ownerUi != this)
        ownerUi->endDrag(inFrame);
    return true;
}

void CustomPanelItem::fireDragEvent(std::string_view event) {
    // The handler's argument is the item being dragged, not the one that receives the event.
    if (ownerUi != nullptr)
        callScriptEvent(event, {ownerUi->getDragSource()});
}

} // namespace Fendrel
