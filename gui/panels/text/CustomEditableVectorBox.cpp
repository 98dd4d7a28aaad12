/*
 * Joins the editable text box to skins and scripts: its look, shown text and bitmap frame come
 * from skin records, and mouse and typing are reported as script events. While the user types,
 * text passes through `filterEditedText`, where a script can replace it, and then `textEdited`
 * reports the end.
 */
#include "gui/panels/text/CustomEditableVectorBox.h"

#include "gui/panels/base/ItemScripts.h"
#include "platform/kit/graphics/Utf8.h"

#include <cmath>

namespace Fendrel {

using Kit::MouseResult;

void CustomEditableVectorBox::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    setBounds(skin.getBounds());
    setHoverEnabled(skin.get("hasHover", true));
    // Text that is there by now wins over the skin's.
    if (getText().empty())
        setText(skin.getString("text"));
}

const ItemLook::BoxProperties* CustomEditableVectorBox::getPropertiesFor(Variant variant) const {
    return &getSkinRecord<ItemLook::box>(getName(), variant);
}

// The text look is the same for all variants; only the box look depends on them.
const TextProperties& CustomEditableVectorBox::getTextPropertiesFor(Variant) const {
    return getSkinRecord<ItemLook::text>(getName());
}

std::string CustomEditableVectorBox::getShownText() const {
    const int rightTrim = getPropertiesFor(VARIANT_NONE)->rightTrim;
    if (rightTrim <= 0)
        return getText();
    // Trimming counts characters, not bytes: "Größe" less 2 is "Grö", where cutting two bytes
    // would split the "ß". A trim longer than the text leaves it whole, and one of equal length
    // leaves nothing.
    std::u32string characters = Kit::decodeUtf8(getText());
    if (rightTrim <= std::ssize(characters))
        characters.resize(characters.size() - rightTrim);
    return Kit::encodeUtf8(characters);
}

Kit::Point CustomEditableVectorBox::getBitmapOffset() const {
    const ItemLook::BoxProperties& look = *getPropertiesFor(VARIANT_NONE);
    if (look.backgroundBitmap == nullptr || look.numFrames <= 1)
        return {};
    // In double, where the product and the half added to it are exact, so that only a true half goes up.
    const double place = static_cast<double>(getValue()) * (look.numFrames - 1);
    return {0, getHeight() * std::floor(place + 0.5)};
}

MouseResult CustomEditableVectorBox::onMouseDown(const Kit::MouseEvent& event) {
    // The script hears of the press first, and the base class gets it in any case. Moves and
    // releases go to the script alone.
    fireMouseDown(event);
    return TextEditVectorBox::onMouseDown(event);
}

MouseResult CustomEditableVectorBox::onMouseMoved(const Kit::MouseEvent& event) {
    return fireMouseMoved(event) ? MouseResult::Handled : MouseResult::NotHandled;
}

MouseResult CustomEditableVectorBox::onMouseUp(const Kit::MouseEvent& event) {
    return fireMouseUp(event) ? MouseResult::Handled : MouseResult::NotHandled;
}

void CustomEditableVectorBox::setupTextEdit(Kit::TextEdit& edit) {
    const SkinClass skin = getSkin();
    edit.setBackgroundColor(skin.getWithFallback<Kit::Color>("editorBackgroundColor"));
    edit.setTextColor(skin.getWithFallback<Kit::Color>("editorForegroundColor"));
    edit.setFont(skin.getWithFallback<const Kit::Font*>("editorFont"));
}

bool CustomEditableVectorBox::filterEditedText(std::string& edited) {
    const auto self = keepAlive();
    // The handler finds the typed text in the box and may set another. If "12a" was typed and it
    // sets "12", `edited` becomes "12" and the result is true; if it changes nothing, the result
    // is false.
    setText(edited);
    callScriptEvent("whenKeyPressed");
    return std::exchange(edited, getText()) != getText();
}

void CustomEditableVectorBox::textEdited(const std::string& edited, bool isFinal) {
    // The base class goes first, so that the handler runs after it has dealt with the final text.
    TextEditVectorBox::textEdited(edited, isFinal);
    if (isFinal)
        callScriptEvent("whenTextEntered");
}

void bindTextBoxScriptClass(mvnbind::Context& context) {
    using Box = CustomEditableVectorBox;
    bindControlClass<Box>(context, "TextBox")
        .property("text", &Box::getText, &Box::setText)
        .method("editText", &Box::editText)
        .method("getStringWidth",
                [](Box& self, const char* string) { return Kit::toPixel(self.getStringWidth(string)); });
}

} // namespace Fendrel
