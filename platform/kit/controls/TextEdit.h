// An editor for one line of text. GUI thread only.
#pragma once

#include "platform/kit/graphics/Color.h"
#include "platform/kit/graphics/Font.h"
#include "platform/kit/views/View.h"

namespace Kit {

/// Selects all of its text when it gets the focus. Return gives the focus up; so does Escape, which first restores the
/// text that the editing began with.
class TextEdit : public View {
public:
    TextEdit(const Rect& initialBounds, std::string_view initialText);

    std::string getText() const;
    /// A different text puts the caret at its end. `textChanged` is not called.
    void setText(std::string_view newText);
    std::string getSelectedText() const;

    /// Borrowed. Without one, a font of the system is used.
    void setFont(const Font* newFont);
    void setTextColor(Color color);
    void setBackgroundColor(Color color);
    void setAlignment(Alignment newAlignment);

    /// Whether Return ended the editing.
    bool wasEntered() const { return entered; }

    void draw(DrawContext& context) override;
    MouseResult onMouseDown(const MouseEvent& event) override;
    MouseResult onMouseMoved(const MouseEvent& event) override;
    Cursor getCursor() const override { return Cursor::Text; }
    bool wantsFocus() const override { return true; }
    void onFocusGained() override;
    void onFocusLost() override;
    bool onKeyDown(const KeyEvent& event) override;
    void onIdle() override;

protected:
    /// After each change that the user makes.
    virtual void textChanged() {}

private:
    bool hasFocus() const;
    const Font* getFont();
    std::size_t selectionStart() const { return std::min(anchor, caret); }
    std::size_t selectionEnd() const { return std::max(anchor, caret); }
    double widthUpTo(std::size_t position);
    double getTextLeft();
    std::size_t positionAt(double x);
    std::size_t stepFrom(std::size_t position, bool forward, bool byWord) const;

    void select(std::size_t newAnchor, std::size_t newCaret);
    void selectWordAt(std::size_t position);
    void replaceSelection(std::u32string replacement);
    bool runShortcut(char32_t letter);
    void finish();

    std::u32string text;
    std::u32string textAtStart;
    std::size_t anchor = 0;
    std::size_t caret = 0;
    /// How far a text that does not fit has been moved to the left.
    double scroll = 0;
    int blinkTicks = 0;
    bool entered = false;

    const Font* font = nullptr;
    std::unique_ptr<Font> systemFont;
    Color textColor = kBlack;
    Color backgroundColor = kWhite;
    Alignment alignment = Alignment::Left;
};

} // namespace Kit
