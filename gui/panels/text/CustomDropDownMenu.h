// The script class "DropDown": a text box that offers a menu of entries, each with a value. GUI thread only.
#pragma once

#include "gui/panels/text/CustomEditableVectorBox.h"
#include "gui/widgets/popups/TreeStructure.h"

namespace Fendrel {

class CustomDropDownMenu : public CustomEditableVectorBox {
public:
    CustomDropDownMenu() { setEditable(true); }

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    /// As it is stored, with its flags. Empty outside the list.
    std::string getEntry(int index) const;
    /// Any number that a script has written, -1 at first.
    int getCurrent() const { return current; }
    /// Shows the entry, if there is one, and leaves the value alone.
    void setCurrent(int index);
    /// 0 when there is no current entry, or it has no value.
    float getCurrentValue() const;

    /// Drawn in front of the text.
    const std::string& getPrefix() const { return prefix; }
    void setPrefix(std::string newPrefix);

    /// Makes the entry with the nearest value the current one.
    void setValue(float newValue) override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;

    TreeStructureWithData<float> entries;
    /// A press that has a bit in common with the first opens the menu; else, with the second, the text editor.
    Kit::Buttons menuButton = ~0;
    Kit::Buttons editButton = 0;
    int numItemsPerColumn = 16;

protected:
    bool usesSelectedVariant() const override { return false; }
    std::string getShownText() const override { return prefix + getText(); }

private:
    bool hasEntry(int index) const { return index >= 0 && index < entries.getNumItems(); }
    int findNearestEntry(float target) const;
    Kit::MouseResult showMenu(Kit::Point position);
    void choose(int index);

    int current = -1;
    std::string prefix;
};

void bindDropDownScriptClass(mvnbind::Context& context);

} // namespace Fendrel
