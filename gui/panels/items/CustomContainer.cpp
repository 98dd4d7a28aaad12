/*
 * Builds a panel from its description, sizes it by its skin and shares mouse events between its
 * children and the script. init sets the bounds and the grid before it adds the children, so the
 * layout is ready when they arrive. The look is found by class name, and a panel without a name
 * uses that of NamedContainer.
 */
#include "gui/panels/items/CustomContainer.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/json/Value.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/base/ItemScripts.h"

namespace Fendrel {

using Kit::MouseResult;

CustomContainer::CustomContainer() : CustomPanelItemControl(CustomClassName, makeUnitRect()) {
    // The grid stays off until readGrid finds both a column and a row count in the skin.
    getStrategy().setEnabled(false);
    // The colour of each variant is drawn with its own alpha, whatever that of the class "CustomClass" is.
    setTransparent(false);
}

void CustomContainer::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}), getSkinSize()));
    readGrid(skin);
    setHoverEnabled(skin.get("hasHover", false));

    for (const mvnjson::value& child : description.getArray("items")) {
        // An entry of type "none" makes no item but uses up a cell. With three columns, the list
        // knob, none, knob leaves the middle cell of the row empty.
        if (child.getString("type") == "none")
            getStrategy().skipCell();
        else
            addDescribedItem(child, *this);
    }
}

void CustomContainer::refreshLook() {
    setBounds(getBounds().withSize(getSkinSize()));
}

Kit::Point CustomContainer::getSkinSize() const {
    const Kit::Bitmap* const background = getPropertiesFor(VARIANT_NONE)->backgroundBitmap;
    // The background bitmap wins over "size", which is read only when there is no bitmap.
    return background != nullptr ? background->getSize() : getSkin().get("size", Kit::Point{});
}

void CustomContainer::readGrid(const SkinClass& skin) {
    const Kit::Point cells = skin.get("grid", Kit::Point{});
    // Fractions are cut off, so 2.9 columns become 2, and 0.5 becomes 0, which turns the grid off
    // below.
    const int columns = Dsp::truncateToInt(cells.x);
    const int rows = Dsp::truncateToInt(cells.y);
    const auto padding = [&skin](const char* key) {
        // The skin holds whole numbers, but the product is a double, so a padding of 3 at a
        // scaling of 1.5 stays 4.5.
        return skin.get(key, 0) * static_cast<double>(GuiProperties::getScaling());
    };

    GridLayoutStrategy& grid = getStrategy();
    grid.setEnabled(columns != 0 && rows != 0);
    if (grid.isEnabled()) {
        grid.setGrid(columns, rows);
        grid.setPadding(padding("paddingLeft"), padding("paddingTop"), padding("paddingRight"),
                        padding("paddingBottom"));
    }
}

const CustomContainer::IProperties* CustomContainer::getPropertiesFor(Variant variant) const {
    if (getName().empty())
        return NamedContainer::getPropertiesFor(variant);
    return &getSkinRecord<ItemLook::container>(getName(), variant);
}

const CustomContainer::IBorderProperties* CustomContainer::getBorderProperties() const {
    if (getName().empty())
        return NamedContainer::getBorderProperties();
    // No variant is passed in here, unlike in getPropertiesFor, so the current one is asked for.
    return &getSkinRecord<ItemLook::border>(getName(), getVariantName());
}

void CustomContainer::hoverChanged() {
    invalidate();
    callScriptEvent(isHovered() ? "whenEnter" : "whenLeave");
}

// As the overlayed container's, with the script's turn before a press that no child takes is swallowed.
MouseResult CustomContainer::onMouseDown(const Kit::MouseEvent& event) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    if (const MouseResult result = Kit::Container::onMouseDown(event); result != MouseResult::NotHandled)
        return result;
    if (fireMouseDown(event))
        return MouseResult::Handled;
    return swallowsClicks() ? MouseResult::HandledOnce : MouseResult::NotHandled;
}

MouseResult CustomContainer::onMouseMoved(const Kit::MouseEvent& event) {
    const MouseResult result = Kit::Container::onMouseMoved(event);
    // The order of the two tests matters: fireMouseMoved calls the script, so it must not be
    // reached when a child has taken the event.
    return result == MouseResult::NotHandled && fireMouseMoved(event) ? MouseResult::Handled : result;
}

MouseResult CustomContainer::onMouseUp(const Kit::MouseEvent& event) {
    const MouseResult result = Kit::Container::onMouseUp(event);
    return result == MouseResult::NotHandled && fireMouseUp(event) ? MouseResult::Handled : result;
}

void bindPanelScriptClass(mvnbind::Context& context) {
    withContainerMembers(mvnbind::Class<CustomContainer>(context))
        .base<CustomPanelItem>()
        .constructor("Panel",
                     [&context](const char* className) {
                         auto* const panel = makeScriptItem<CustomContainer>(context, className);
                         // The size is looked up by class name, so this has to follow the call
                         // that is given the name.
                         panel->refreshLook();
                         return panel;
                     })
        .method("registerView", &CustomPanelItem::registerView);
}

} // namespace Fendrel
