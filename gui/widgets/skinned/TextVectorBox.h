// Boxes that show one line of text. GUI thread only.
#pragma once

#include "gui/widgets/popups/EditableText.h"
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

/// Starts with its class's "text". At the value 1 it shows the selected variants of its look.
class TextVectorBox : public VectorBox {
public:
    explicit TextVectorBox(std::string_view className, Kit::ControlListener* initialListener = nullptr,
                           int initialTag = -1);

    const std::string& getText() const { return text; }
    void setText(std::string newText);
    /// Takes the place of the text colour's own alpha.
    void setTextAlpha(std::uint8_t newAlpha);
    /// In the font of the current variant.
    double getStringWidth(std::string_view string) const;

    Variant getVariantName() const override;
    /// Never null.
    const IProperties* getPropertiesFor(Variant variant) const override;
    virtual const TextProperties& getTextPropertiesFor(Variant variant) const;

    void draw(Kit::DrawContext& context) override;

protected:
    virtual bool usesSelectedVariant() const { return true; }
    /// What is drawn for a text that is not empty.
    virtual std::string getShownText() const { return text; }

private:
    std::string text;
    std::uint8_t textAlpha = 255;
};

/// Can open an editor over itself, whose text it takes when Return is pressed.
class TextEditVectorBox : public TextVectorBox, public EditableText {
public:
    using TextVectorBox::TextVectorBox;

    /// Whether a click opens the editor. Off at first.
    void setEditable(bool on) { editable = on; }
    void editText() { beginTextEdit(*this, getText()); }

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;

protected:
    Kit::Rect getTextEditRect() const override { return getBounds(); }
    Kit::Alignment getTextEditAlignment() const override { return getTextPropertiesFor(VARIANT_NONE).align; }
    void setupTextEdit(Kit::TextEdit& edit) override;
    void textEdited(const std::string& edited, bool isFinal) override;

private:
    bool editable = false;
};

} // namespace Fendrel
