#include "gui/panels/base/ItemScripts.h"

#include "dsp/maths/Clamp.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "platform/kit/system/Window.h"
#include "platform/kit/views/Frame.h"
#include "platform/os/Shell.h"

namespace Fendrel {
namespace {

using Item = CustomPanelItem;
using ItemClass = mvnbind::Class<Item>;

Kit::Frame* frameOf(const Item& item) {
    return item.getOwnerUi() != nullptr ? item.getOwnerUi()->getFrame() : nullptr;
}

/// The geometry members along one axis.
template <double Kit::Point::*kAxis>
struct Geometry {
    static int getStart(Item& item) { return Dsp::truncateToInt(item.getOriginForScripts().*kAxis); }
    static int getExtent(Item& item) { return Dsp::truncateToInt(item.getItemView().getBounds().size().*kAxis); }
    /// In whole pixels, rounded down.
    static int getHalfExtent(Item& item) { return getExtent(item) / 2; }
    static int getCentre(Item& item) {
        return Dsp::truncateToInt(static_cast<double>(getStart(item)) + getHalfExtent(item));
    }

    static void setStart(Item& item, int start) { moveTo(item.getItemView(), start); }
    static void setCentre(Item& item, int centre) {
        moveTo(item.getItemView(), static_cast<double>(centre) - getHalfExtent(item));
    }
    static void setExtent(Item& item, int extent) {
        Kit::View& view = item.getItemView();
        view.setBounds(view.getBounds().withSize(with(view.getBounds().size(), extent)));
    }

    static int toFrame(Item& item, int coordinate) {
        return Dsp::truncateToInt(item.getItemView().toFrame(with({}, coordinate)).*kAxis);
    }

private:
    static Kit::Point with(Kit::Point point, double coordinate) {
        point.*kAxis = coordinate;
        return point;
    }
    static void moveTo(Kit::View& view, double start) {
        view.setBounds(view.getBounds().movedTo(with(view.getBounds().topLeft(), start)));
    }
};

float getValue(Item& item) {
    const Kit::Control* const control = item.getControl();
    return control != nullptr ? control->getValue() : 0.0f;
}

void setValue(Item& item, float value) {
    if (Kit::Control* const control = item.getControl(); control != nullptr && control->getValue() != value)
        control->setValue(value);
}

void setValueAutomated(Item& item, float value) {
    if (Kit::Control* const control = item.getControl()) {
        control->setValue(value);
        if (Kit::ControlListener* const listener = control->getListener())
            listener->valueChanged(*control);
    }
}

float getDefaultValue(Item& item) {
    const Kit::Control* const control = item.getControl();
    return control != nullptr ? control->getDefaultValue() : 0.0f;
}

void setDefaultValue(Item& item, float value) {
    if (Kit::Control* const control = item.getControl())
        control->setDefaultValue(value);
}

template <Kit::Buttons kButton>
void click(Item& item) {
    Kit::View& view = item.getItemView();
    const Kit::MouseEvent event{view.getBounds().centre(), kButton};
    view.onMouseDown(event);
    view.onMouseUp(event);
}

template <Kit::Buttons kModifier>
bool isDown(Item& item) {
    const Kit::Frame* const frame = frameOf(item);
    return frame != nullptr && (frame->getButtons() & kModifier) != 0;
}

void setModal(Item& item) {
    if (Kit::Frame* const frame = frameOf(item); frame != nullptr && !item.isRetired())
        frame->setModalView(item.keepAlive());
}

void clearModal(Item& item) {
    if (Kit::Frame* const frame = frameOf(item))
        frame->setModalView(nullptr);
}

void startDrag(Item& item) {
    if (frameOf(item) != nullptr)
        item.getOwnerUi()->startDrag(item);
}

std::string getClipboardText(Item& item) {
    const Kit::Frame* const frame = frameOf(item);
    return frame != nullptr ? frame->getClipboardText() : Kit::readSystemClipboard();
}

void bindValue(ItemClass& item) {
    item.property("value", getValue, setValue)
        .method("getValue", getValue)
        .method("setValue", setValue)
        .method("setValueAutomated", setValueAutomated)
        .property("defaultValue", getDefaultValue, setDefaultValue)
        .property("vstParameter", &Item::getVstParameter, &Item::setVstParameter)
        .property("vstParameterOffset", &Item::getVstParameterOffset, &Item::setVstParameterOffset);
}

void bindGeometry(ItemClass& item) {
    using X = Geometry<&Kit::Point::x>;
    using Y = Geometry<&Kit::Point::y>;
    item.property("x", X::getStart, X::setStart)
        .property("y", Y::getStart, Y::setStart)
        .property("width", X::getExtent, X::setExtent)
        .property("height", Y::getExtent, Y::setExtent)
        .property("xcenter", X::getCentre, X::setCentre)
        .property("ycenter", Y::getCentre, Y::setCentre)
        .method("toFrameX", X::toFrame)
        .method("toFrameY", Y::toFrame);
}

void bindLook(ItemClass& item) {
    item.property("className", [](Item& self) { return self.getName(); })
        .method("getProperty", [](Item& self, const char* key) { return self.getSkin().getString(key); })
        .property("variant", &Item::getForcedVariant, &Item::setForcedVariant)
        .property(
            "alpha", [](Item& self) { return self.getItemView().getAlpha(); },
            [](Item& self, float alpha) { self.getItemView().setAlpha(alpha); })
        .property(
            "visible", [](Item& self) { return self.getItemView().isVisible(); },
            [](Item& self, bool on) { self.getItemView().setVisible(on); })
        .method("refresh", &Item::markDirty);
}

void bindTree(ItemClass& item) {
    item.method("getParent", [](Item& self) { return Item::fromView(self.getItemView().getParent()); })
        .method("destroy", &Item::destroy)
        .method("toFront", &Item::toFront)
        .method("setModal", setModal)
        .method("clearModal", clearModal);
}

void bindInput(ItemClass& item) {
    item.property(
            "mouseEnabled", [](Item& self) { return self.getItemView().isMouseEnabled(); },
            [](Item& self, bool on) { self.getItemView().setMouseEnabled(on); })
        .method("click", click<Kit::kLeftButton>)
        .method("rightClick", click<Kit::kRightButton>)
        .property("isCommandDown", isDown<Kit::kControl>)
        .property("isShiftDown", isDown<Kit::kShift>)
        .property("isAltDown", isDown<Kit::kAlt>)
        .field("acceptDrop", &Item::acceptDrop)
        .method("startDrag", startDrag)
        .method("getClipboardText", getClipboardText);
}

void bindNotifications(ItemClass& item) {
    item.field("wantAutomationNotifications", &Item::wantAutomationNotifications)
        .field("wantDeleteNotifications", &Item::wantDeleteNotifications)
        .field("wantChangesNotifications", &Item::wantChangesNotifications)
        .property(
            "wantIdle", [](Item& self) { return self.getItemView().wantsIdle(); },
            [](Item& self, bool on) { self.getItemView().setWantsIdle(on); })
        .method("addTimer", &Item::addTimer)
        .method("removeTimer", &Item::removeTimer);
}

} // namespace

void bindPanelItemScriptMembers(mvnbind::Context& context) {
    ItemClass item(context);
    bindValue(item);
    bindGeometry(item);
    bindLook(item);
    bindTree(item);
    bindInput(item);
    bindNotifications(item);
    item.field("userData", &Item::userData).method("openFile", [](Item&, const char* path) { openWithShell(path); });
}

} // namespace Fendrel
