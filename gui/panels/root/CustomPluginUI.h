// The root of a scripted panel, which scripts know as "window". It knows every item, and keeps the controls and the
// plug-in's parameters in step. GUI thread only.
#pragma once

#include "gui/panels/base/ItemKeeper.h"
#include "gui/panels/items/CustomContainer.h"
#include "platform/kit/views/Frame.h"

#include <map>
#include <unordered_set>

namespace Fendrel {

class CustomMouseObserver;
class VstPlugin;

/// Its items fire events in the context that it has been handed to. Retiring it retires all of them.
class CustomPluginUI : public CustomContainer, private Kit::ControlListener, private Kit::MouseObserver {
public:
    /// `editListener` hears the user's edits of all bound controls. Both outlive the UI, or see it retired.
    CustomPluginUI(Kit::ControlListener& editListener, VstPlugin& owner);

    VstPlugin& getPlugin() const { return plugin; }
    MainTimer& getMainTimer() const;

    /// Builds the panel from a description, when that is an object, and makes every control follow its parameter.
    virtual void loadPanel(const mvnjson::value& description);
    /// As it was at the end of `loadPanel`.
    const Kit::Rect& getInitialBounds() const { return initialBounds; }
    /// Whether a skin file of this name, without its extension, is meant for this system.
    static bool acceptsPlatform(std::string_view name) { return name != "mac"; }

    // Items.

    /// The items of one skin class, in the order in which they came.
    std::vector<CustomPanelItem*> getControls(const char* className) const;
    /// Takes an item out of `getControls`, and stops it from following its parameter.
    void unregisterItem(CustomPanelItem& item);
    /// Holds an item that is in no container, so that a script can show it later.
    void keepUnplaced(CustomPanelItem& item) { unplacedItems.keep(item); }

    // Parameters.

    /// The tag that an item's description asks for.
    virtual int getParameterIndex(const mvnjson::value& description) const;
    /// The default value of a parameter.
    virtual float getParameterValue(int /*tag*/) const { return 0.0f; }
    virtual int getNumParameters() const;

    /// A negative tag stands for none. A control that is no item must be unbound before it dies.
    void rebindControl(Kit::Control& control, int oldTag, int newTag);
    void onParameterChanged(int tag, float value);
    /// Gives every bound control the current value of its parameter.
    void refreshControls();

    // Dragging one item onto another. Points are in frame coordinates.

    void startDrag(CustomPanelItem& source) { dragSource = &source; }
    CustomPanelItem* getDragSource() const { return dragSource; }
    void moveDrag(Kit::Point point);
    void endDrag(Kit::Point point);

    void addObserver(CustomMouseObserver& observer) { observers.push_back(&observer); }
    void removeObserver(CustomMouseObserver& observer) { std::erase(observers, &observer); }

    /// Resizes the frame too.
    void setBounds(const Kit::Rect& newBounds) override;
    void attached() override;
    void removed() override;

    /// What `wantChangesNotifications` becomes in the items that are initialised from now on.
    bool defaultWantChangesNotifications = true;

protected:
    /// What is handed to the targets of a drag between items.
    struct PanelItemDataPackage : Kit::DataPackage {};

    void retireItemsBelow() override;
    void onRetire() override;

private:
    friend class CustomPanelItem;

    void registerItem(CustomPanelItem& item);
    void disown(CustomPanelItem& item);
    void listenTo(Kit::Control& control);
    void bind(Kit::Control& control, int tag);
    void unbind(const Kit::Control& control, int tag);
    bool isBound(const Kit::Control* control, int tag) const;
    template <typename Function>
    void forEachControl(int tag, Function function);
    void tellObservers(Kit::View& view, std::string_view event);
    /// The first of the items that are left when the window ends.
    CustomPanelItem& nextUnplacedItem() const;

    void valueChanged(Kit::Control& control) override;
    void controlBeginEdit(Kit::Control& control) override { controlListener.controlBeginEdit(control); }
    void controlEndEdit(Kit::Control& control) override { controlListener.controlEndEdit(control); }
    void mouseEntered(Kit::View& view) override { tellObservers(view, "whenEnter"); }
    void mouseExited(Kit::View& view) override { tellObservers(view, "whenLeave"); }

    Kit::ControlListener& controlListener;
    VstPlugin& plugin;
    Kit::Rect initialBounds;

    /// Every item that points here, registered or not.
    std::unordered_set<CustomPanelItem*> ownedItems;
    std::multimap<std::string, CustomPanelItem*> itemRegistry;
    std::multimap<int, Kit::Control*> controlsByTag;
    ItemKeeper unplacedItems;

    CustomPanelItem* dragSource = nullptr;
    DropTargetTracker dropTracker;
    std::vector<CustomMouseObserver*> observers;
};

/// The members of "window", and the class "MouseObserver".
void bindPluginUiScriptMembers(mvnbind::Context& context);

} // namespace Fendrel
