// A mix-in that lets a widget open a one-line text editor over itself. GUI thread only.
#pragma once

#include "platform/kit/controls/TextEdit.h"

namespace Fendrel {

class EditableText {
public:
    EditableText() = default;
    EditableText(const EditableText&) = delete;
    EditableText& operator=(const EditableText&) = delete;
    /// Closes an open editor without a report.
    virtual ~EditableText();

    /// Replaces an open editor, whose text is not reported as final. Does nothing for a view without a frame.
    virtual void beginTextEdit(Kit::View& view, std::string_view text);
    /// Null while closed.
    Kit::TextEdit* getTextEdit() const;

protected:
    /// In the coordinates of the view's bounds.
    virtual Kit::Rect getTextEditRect() const = 0;
    virtual Kit::Alignment getTextEditAlignment() const = 0;
    /// Gives a new editor its colours and its font.
    virtual void setupTextEdit(Kit::TextEdit& edit) = 0;
    /// The editor shows, and has the keyboard.
    virtual void textEditAttached() {}
    /// May rewrite the text after each change, and then answers true.
    virtual bool filterEditedText(std::string& /*text*/) { return false; }
    /// Comes after each change, and with `isFinal` when Return closes the editor.
    virtual void textEdited(const std::string& text, bool isFinal) = 0;
    /// The editor is gone, for whatever reason.
    virtual void textEditClosed() {}

private:
    class MyTextEdit;

    void dismissEditor();

    /// Belongs to its frame.
    MyTextEdit* editor = nullptr;
};

} // namespace Fendrel
