// What every item of a scripted panel has besides its view: a skin class, a host parameter, a script object with
// handlers, and a place in a root UI. GUI thread only.
#pragma once

#include "engine/base/threads/Lifetime.h"
#include "engine/base/threads/MainTimer.h"
#include "engine/script/Value.h"
#include "gui/skin/SkinClass.h"
#include "gui/widgets/DropTargetTracker.h"
#include "platform/kit/views/Container.h"
#include "platform/kit/views/Control.h"

namespace mvnjson {
class value;
}

namespace Fendrel {

class CustomPluginUI;
class ItemKeeper;

inline constexpr int kNoTag = -1;

/// An item lives as long as its view is referenced: by an `ItemKeeper` at first, later by its container. Any handler
/// may destroy it, so code that fires one and goes on holds `keepAlive()`. Script members and the kit's input handlers
/// are called with the item held already.
class CustomPanelItem : public IDropable, public mvnbind::Scriptable {
public:
    ~CustomPanelItem() override = default;

    virtual Kit::View& getItemView() = 0;
    /// Null for an item without a value.
    Kit::Control* getControl() { return dynamic_cast<Kit::Control*>(&getItemView()); }
    /// Null for null, and for a view that is no item.
    static CustomPanelItem* fromView(Kit::View* view) { return dynamic_cast<CustomPanelItem*>(view); }

    /// The item's skin class, under which its UI registers it. To be set before `init`.
    const std::string& getName() const { return className; }
    void setName(std::string newName) { className = std::move(newName); }
    SkinClass getSkin(Variant variant = VARIANT_NONE) const { return SkinClass(className, variant); }

    // Life.

    /// Makes the item part of a UI. An override calls this first, then reads its skin keys and its description.
    virtual void init(const mvnjson::value& description, CustomPluginUI& ui);
    /// Null before `init` and after `retire`.
    CustomPluginUI* getOwnerUi() const { return ownerUi; }

    Kit::Ref<Kit::View> keepAlive() { return &getItemView(); }
    /// Ends when the item is retired.
    Lifetime::Watch watch() const { return lifetime.watch(); }

    /// Takes the item from whoever holds it. It is deleted as soon as no handler of its own runs.
    void destroy();
    /// Retires the items below, then fires "whenDeleted" and cuts the item off from its timer, its scripts and its UI.
    /// It runs once: when the last reference goes, when the container above retires or when the UI ends, whichever is
    /// first.
    void retire();
    bool isRetired() const { return retired; }

    // Children, for items whose view is a container.

    /// Runs `init` on an item that has no UI yet, with the UI that this one belongs to or lies in.
    void registerView(CustomPanelItem* item);
    /// Passes over an item that is in a container already, or that holds this one. Throws when panels nest too deeply.
    void addItem(CustomPanelItem* item);
    void removeItem(CustomPanelItem* item);

    // The host parameter.

    int getParameterTag() const { return parameterTag; }
    /// Before `init` only.
    void setParameterTag(int newTag) { parameterTag = newTag; }
    /// The tag is the sum of a base and an offset. Setting either rebinds a control, and does nothing to other items.
    int getVstParameter() const { return vstParameter; }
    void setVstParameter(int newBase);
    int getVstParameterOffset() const;
    void setVstParameterOffset(int offset);

    // Scripts.

    /// Calls a handler of the script object. Nothing happens without a UI, and a missing or failing one is passed over.
    void callScriptEvent(std::string_view event, std::initializer_list<mvnbind::Value> arguments = {});
    /// "whenChanged" with a value, when the script wants it.
    void fireChanged(float newValue);
    /// Calls "onTimer" periodically while it answers true, in place of the item's former timer.
    void addTimer(int intervalMs);
    void removeTimer() { timerCall.cancel(); }

    // The view.

    virtual void markDirty() { getItemView().invalidate(); }
    /// What scripts read as "x" and "y".
    virtual Kit::Point getOriginForScripts() { return getItemView().getBounds().topLeft(); }
    /// Empty unless a script has chosen the variant of the skin.
    const std::string& getForcedVariant() const { return forcedVariant; }
    void setForcedVariant(std::string variant);
    void toFront();
    bool acceptsDrop() const override { return acceptDrop; }

    bool wantAutomationNotifications = false;
    bool wantDeleteNotifications = false;
    bool wantChangesNotifications = true;
    bool acceptDrop = false;
    int userData = 0;

protected:
    /// These fire the click, drag and release handlers, and carry on a drag between items. True when the buttons are
    /// those of a handler, whether or not the script has it.
    bool fireMouseDown(const Kit::MouseEvent& event);
    bool fireMouseMoved(const Kit::MouseEvent& event);
    bool fireMouseUp(const Kit::MouseEvent& event);
    /// What those handlers are given for a position of the mouse.
    virtual Kit::Point toScriptPoint(Kit::Point position) const { return position; }
    /// Calls a handler with the item that is being dragged.
    void fireDragEvent(std::string_view event);

    /// The default value of the item's host parameter, or `ownDefault` when it has none.
    float getBoundDefaultValue(float ownDefault) const;

    /// The last moment at which the item has its UI and its script object.
    virtual void onRetire() {}
    /// Before the item's own "whenDeleted".
    virtual void retireItemsBelow();
    /// The views that the item holds, in the order in which they go.
    virtual std::vector<Kit::Ref<Kit::View>> getViewsBelow();
    /// Each item among the views, and those inside views that are no items.
    static void retireItemsIn(const std::vector<Kit::Ref<Kit::View>>& views);

    /// For a container that keeps views without showing them: registers the item as `addItem` would, and answers the
    /// reference to keep, or null. `destroy` on such a page calls this container's `removeView`.
    Kit::Ref<Kit::View> adoptPage(CustomPanelItem* item);
    /// Before the reference to a page is dropped.
    static void disownPage(Kit::View& page);

private:
    friend class CustomPluginUI;
    friend class ItemKeeper;

    /// The container that the view lies in or is a page of.
    static Kit::View* holderOf(Kit::View& view);
    Kit::Ref<Kit::View> takeIn(CustomPanelItem* item);
    bool canTakeIn(CustomPanelItem& item);
    void accountForNesting(const CustomPanelItem& item);
    CustomPluginUI* findUi();
    void leaveKeeper();
    void rebind(std::int64_t newTag);
    mvnbind::Context* getEventContext() const;
    bool onTimer();

    CustomPluginUI* ownerUi = nullptr;
    ItemKeeper* keeper = nullptr;
    CustomPanelItem* pageOwner = nullptr;
    /// The most levels of items that this one has ever had below it.
    int levelsBelow = 0;
    int parameterTag = kNoTag;
    int vstParameter = kNoTag;
    bool retired = false;
    std::string className;
    std::string forcedVariant;
    MainTimer::CallID timerCall;
    Lifetime lifetime;
};

} // namespace Fendrel
