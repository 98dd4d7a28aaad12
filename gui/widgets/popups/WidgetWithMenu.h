// Gives a widget a pop-up menu that is filled afresh each time it opens. GUI thread only.
#pragma once

#include "gui/widgets/popups/Menu.h"
#include "platform/kit/views/Frame.h"

namespace Fendrel {

/// Each entry carries a `Data`. A backslash in an entry's text opens a submenu.
template <typename Widget, typename Data>
class WidgetWithMenu : public Widget {
public:
    using Entries = TreeStructureWithData<Data>;
    using Widget::Widget;

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override {
        if (!wantsMenu(event))
            return Widget::onMouseDown(event);
        popupMenu(event.position);
        return Kit::MouseResult::HandledOnce;
    }

protected:
    virtual bool wantsMenu(const Kit::MouseEvent& event) const { return event.isOnly(Kit::kLeftButton); }
    virtual void fillMenu(Entries& entries) = 0;
    /// The first entry with this data gets the check mark. Asked after `fillMenu`.
    virtual std::optional<Data> getCurrentData() const { return std::nullopt; }
    virtual void menuItemChosen(const Data& data, const std::string& entryText) = 0;

private:
    int getCurrentIndex(const Entries& entries) const {
        const std::optional<Data> current = getCurrentData();
        for (int index = 0; index < entries.getNumItems(); ++index)
            if (const Data* const data = entries.findData(index); data != nullptr && *data == current)
                return index;
        return Menu::kNoChoice;
    }

    void popupMenu(Kit::Point position) {
        Entries entries("\\");
        fillMenu(entries);
        const Kit::Ref<Kit::Frame> shownIn = this->getFrame();
        if (!shownIn)
            return;
        const int chosen = Menu().buildMenu(*shownIn, this->toFrame(position), entries, getCurrentIndex(entries));
        if (const Data* const data = entries.findData(chosen); data != nullptr && this->isAttached())
            menuItemChosen(*data, entries.getDisplayText(chosen));
    }
};

} // namespace Fendrel
