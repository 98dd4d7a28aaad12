// The script classes "Button" and "KickButton". GUI thread only.
#pragma once

#include "dsp/maths/Clamp.h"
#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/panels/items/RadioGroup.h"
#include "gui/widgets/skinned/BitmapButtons.h"

#include <cmath>

namespace Fendrel {

/// Makes an item of a button widget, and lets it form radio groups with others of the same widget.
template <std::derived_from<BitmapButton> Button>
class GenericCustomButton : public CustomPanelItemControl<Button> {
public:
    GenericCustomButton() : CustomPanelItemControl<Button>(CustomClassName) {}

    void init(const mvnjson::value& description, CustomPluginUI& ui) override {
        CustomPanelItem::init(description, ui);
        const SkinClass skin = this->getSkin();
        radio = RadioGroup(skin);
        mouseableAreaInset = skin.get("mouseableAreaInset", Kit::Point{});
        this->setHoverEnabled(skin.get("hasHover", true));
        const Kit::Point size = getFilmstripFrameSize(getBitmapFor(VARIANT_NONE), skin.get("numFrames", 2));
        this->setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}), size));
        this->updateFrameCount();
    }

    const Kit::Bitmap* getBitmapFor(Variant variant) const override {
        return getSkinRecord<ItemLook::bitmap>(this->getName(), variant);
    }

    /// The nearest frame, halves going up. In double, where the product and the half added to it are exact, so that
    /// a value just below a half stays on the lower frame.
    int valueToFrame(float normalised) const override {
        if (radio.isBound())
            return int{radio.covers(normalised)};
        constexpr int kLimit = 1 << 24;
        const double place = std::floor(static_cast<double>(normalised) * (this->getFrameCount() - 1) + 0.5);
        return Dsp::truncateTo(place, -kLimit, kLimit);
    }

    float frameToValue(int index) const override {
        if (!radio.isBound())
            return Button::frameToValue(index);
        return index == 1 ? radio.getValue() : 1 - radio.getValue();
    }

    /// Fires the handlers even when the state stays the same. A radio button can only be set.
    void setState(int state) override {
        const auto self = this->keepAlive();
        if (radio.getName().empty()) {
            Button::setState(state);
            this->callScriptEvent(state == 1 ? "whenSet" : "whenUnset");
            this->callScriptEvent("whenChanged");
        } else if (state == 1) {
            this->callScriptEvent("whenSet");
            Button::setState(state);
            unsetRestOfGroup();
        }
    }

    void attached() override {
        this->setMouseArea(this->getBounds().inset(mouseableAreaInset.x, mouseableAreaInset.y));
        CustomPanelItemControl<Button>::attached();
    }

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override {
        const bool wasAttached = this->isAttached();
        this->fireMouseDown(event);
        const Kit::MouseResult result = Button::onMouseDown(event);
        if (result != Kit::MouseResult::Handled || !wasAttached || this->isAttached())
            return result;
        // A handler has removed the button, so the release that it waits for would never come.
        Button::onMouseUp(event);
        return Kit::MouseResult::HandledOnce;
    }

    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override {
        return this->fireMouseMoved(event) ? Kit::MouseResult::Handled : Kit::MouseResult::NotHandled;
    }

    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override {
        const bool fired = this->fireMouseUp(event);
        const Kit::MouseResult result = Button::onMouseUp(event);
        return fired ? Kit::MouseResult::Handled : result;
    }

private:
    void unsetRestOfGroup() {
        for (const Kit::Ref<Kit::View>& view : radio.getViewsInReach(*this)) {
            auto* const other = dynamic_cast<GenericCustomButton*>(view.get());
            // One without a parent has been removed by the handler of an earlier one.
            if (other == nullptr || other == this || other->getParent() == nullptr ||
                other->radio.getName() != radio.getName())
                continue;
            if (radio.isBound())
                other->setValue(this->getValue());
            else
                other->setFrame(0);
            other->callScriptEvent("whenUnset");
        }
    }

    RadioGroup radio;
    Kit::Point mouseableAreaInset;
};

class CustomButton : public GenericCustomButton<BitmapButton> {};

class CustomKickButton : public GenericCustomButton<BitmapKickButton> {};

} // namespace Fendrel
