// The script class "TextBox", and the base of the other items that have a text. GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/skinned/TextVectorBox.h"

namespace Fendrel {

class CustomEditableVectorBox : public CustomPanelItemControl<TextEditVectorBox> {
public:
    CustomEditableVectorBox() : CustomPanelItemControl(CustomClassName) {}

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    const ItemLook::BoxProperties* getPropertiesFor(Variant variant) const override;
    /// The same for every variant.
    const TextProperties& getTextPropertiesFor(Variant variant) const override;

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    bool usesSelectedVariant() const override { return getTextPropertiesFor(VARIANT_NONE).useSelectedVariant; }
    std::string getShownText() const override;
    /// Lets the value pick a frame when the bitmap is a filmstrip.
    Kit::Point getBitmapOffset() const override;

    void setupTextEdit(Kit::TextEdit& edit) override;
    bool filterEditedText(std::string& edited) override;
    void textEdited(const std::string& edited, bool isFinal) override;
};

void bindTextBoxScriptClass(mvnbind::Context& context);

} // namespace Fendrel
