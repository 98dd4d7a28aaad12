/*
 * Runs a text editor as a child of the frame and passes its events to the widget that opened it.
 * The two point at each other, and whichever goes first clears the other's pointer. Losing focus
 * takes the editor out of the frame, and removed() then makes the closing reports.
 */
#include "gui/widgets/popups/EditableText.h"

#include "platform/kit/views/Frame.h"

#include <utility>

namespace Fendrel {

/// Any report may run a script that destroys the owner or opens another editor. Both clear `owner`.
class EditableText::MyTextEdit final : public Kit::TextEdit {
public:
    MyTextEdit(const Kit::Rect& rect, std::string_view initialText, EditableText& reportTo)
        : TextEdit(rect, initialText), owner(&reportTo) {}

    void attached() override {
        TextEdit::attached();
        getFrame()->setFocusView(this);
        if (owner)
            owner->textEditAttached();
    }

    void onFocusLost() override {
        TextEdit::onFocusLost();
        leaveFrame();
    }

    void removed() override {
        TextEdit::removed();
        // The final report may clear owner, so the next step reads it again.
        if (owner && wasEntered())
            owner->textEdited(getText(), true);
        // Both pointers are cleared before the hook runs, which lets it open a new editor.
        if (EditableText* former = std::exchange(owner, nullptr)) {
            former->editor = nullptr;
            former->textEditClosed();
        }
    }

    void leaveFrame() {
        if (Kit::Container* holder = getParent())
            holder->removeView(*this);
    }

    EditableText* owner = nullptr;

private:
    void textChanged() override {
        std::string typed = getText();
        // The filter may clear owner too, hence the second test below.
        if (owner && owner->filterEditedText(typed))
            setText(typed);
        if (owner)
            owner->textEdited(typed, false);
    }
};

EditableText::~EditableText() {
    dismissEditor();
}

Kit::TextEdit* EditableText::getTextEdit() const {
    return editor;
}

void EditableText::dismissEditor() {
    if (MyTextEdit* open = std::exchange(editor, nullptr)) {
        // Without an owner, removed() reports nothing.
        open->owner = nullptr;
        open->leaveFrame();
    }
}

void EditableText::beginTextEdit(Kit::View& view, std::string_view text) {
    const Kit::Ref<Kit::View> held(&view);
    const Kit::Ref<Kit::Frame> frame = view.getFrame();
    if (!frame)
        return;
    const auto created = Kit::make<MyTextEdit>(getTextEditRect().movedBy(view.toFrame({})), text, *this);
    // dismissEditor is silent, so the hook is called here. It may open another editor or detach
    // the view, which the next test catches.
    if (editor) {
        dismissEditor();
        textEditClosed();
    }
    if (editor || !view.isAttached())
        return;

    setupTextEdit(*created);
    created->setAlignment(getTextEditAlignment());
    // Set before the view is added, so that getTextEdit already answers during textEditAttached.
    editor = created.get();
    frame->addView(created);
}

} // namespace Fendrel
