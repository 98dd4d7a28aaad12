/*
 * Draws a line of text over a vector box. The value and the hover state choose a variant, and the
 * variant chooses the box look and the text placement that `draw` combines. The editable box gives
 * its editor the default look and takes the result back through `setText`.
 */
#include "gui/widgets/skinned/TextVectorBox.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {
namespace {

Variant standardOrDefault(Variant variant) {
    return variant == VARIANT_SELECTED || variant == VARIANT_SELECTED_HOVER ? variant : hoverOrDefault(variant);
}

} // namespace

TextVectorBox::TextVectorBox(std::string_view className, Kit::ControlListener* initialListener, int initialTag)
    : VectorBox(className, initialListener, initialTag), text(getWidgetSkin().getString("text")) {}

void TextVectorBox::setText(std::string newText) {
    text = std::move(newText);
    invalidate();
}

void TextVectorBox::setTextAlpha(std::uint8_t newAlpha) {
    textAlpha = newAlpha;
    invalidate();
}

double TextVectorBox::getStringWidth(std::string_view string) const {
    const Kit::Font* const font = getProperties()->font;
    return font != nullptr ? font->getTextWidth(string) : 0;
}

// The comparison is exact: at 0.99 the box still shows its unselected variants.
Variant TextVectorBox::getVariantName() const {
    if (getValue() == 1.0f && usesSelectedVariant())
        return isHovered() ? VARIANT_SELECTED_HOVER : VARIANT_SELECTED;
    return VectorBox::getVariantName();
}

// Other variants fall back to the default look instead of the base's null, so `setupTextEdit` can
// dereference the result unchecked.
const TextVectorBox::IProperties* TextVectorBox::getPropertiesFor(Variant variant) const {
    return &getWidgetLook<ClassLook::box>(standardOrDefault(variant));
}

const TextProperties& TextVectorBox::getTextPropertiesFor(Variant variant) const {
    return getWidgetLook<ClassLook::text>(standardOrDefault(variant));
}

void TextVectorBox::draw(Kit::DrawContext& context) {
    VectorBox::draw(context);
    if (text.empty())
        return;

    const IProperties& look = *getProperties();
    const TextProperties& placement = getTextPropertiesFor(getVariantName());
    Kit::Rect area = getBounds().inset(placement.horizontalPadding, 0);
    // Only the left and top edges move, so centred text shifts by half the offset: with bounds
    // from 10 to 110, a padding of 5 and an x of 3, the area runs from 18 to 105.
    area.left += placement.textPosition.x;
    area.top += placement.textPosition.y;

    const Kit::Color color = look.foregroundColor;
    context.setFont(look.font);
    // A fully transparent colour is kept, since the text alpha would make hidden text visible.
    context.setTextColor(color == Kit::kTransparent ? color : color.withAlpha(textAlpha));
    context.drawText(getShownText(), area, placement.align);
}

Kit::MouseResult TextEditVectorBox::onMouseDown(const Kit::MouseEvent&) {
    if (editable)
        editText();
    return Kit::MouseResult::Handled;
}

void TextEditVectorBox::setupTextEdit(Kit::TextEdit& edit) {
    const SkinClass skin = getWidgetSkin();
    const IProperties& look = *getPropertiesFor(VARIANT_NONE);
    edit.setBackgroundColor(skin.get("editorBackgroundColor", look.backgroundColor.withAlpha(255)));
    edit.setTextColor(skin.get("editorForegroundColor", look.foregroundColor));
    edit.setFont(skin.get("editorFont", look.font));
}

// Interim edits are dropped, so the box keeps its old text until the final one.
void TextEditVectorBox::textEdited(const std::string& edited, bool isFinal) {
    if (isFinal)
        setText(edited);
}

} // namespace Fendrel
