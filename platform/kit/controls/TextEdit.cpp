#include "platform/kit/controls/TextEdit.h"

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/graphics/Utf8.h"
#include "platform/kit/views/Frame.h"

#include <cmath>

namespace Kit {
namespace {

constexpr double kMargin = 2;
constexpr double kSystemFontSize = 12;
constexpr int kTicksPerBlink = 5;
constexpr std::size_t kMaxLength = 32767;
constexpr std::uint8_t kSelectionAlpha = 80;

bool isControlCharacter(char32_t character) {
    return character < U' ' || (character >= 0x7F && character < 0xA0);
}

} // namespace

TextEdit::TextEdit(const Rect& initialBounds, std::string_view initialText) : View(initialBounds) {
    setText(initialText);
}

std::string TextEdit::getText() const {
    return encodeUtf8(text);
}

void TextEdit::setText(std::string_view newText) {
    if (std::u32string characters = decodeUtf8(newText); characters != text) {
        text = std::move(characters);
        select(text.size(), text.size());
    }
}

std::string TextEdit::getSelectedText() const {
    return encodeUtf8(text.substr(selectionStart(), selectionEnd() - selectionStart()));
}

void TextEdit::setFont(const Font* newFont) {
    font = newFont;
    invalidate();
}

void TextEdit::setTextColor(Color color) {
    textColor = color;
    invalidate();
}

void TextEdit::setBackgroundColor(Color color) {
    backgroundColor = color;
    invalidate();
}

void TextEdit::setAlignment(Alignment newAlignment) {
    alignment = newAlignment;
    invalidate();
}

bool TextEdit::hasFocus() const {
    return isAttached() && getFrame()->getFocusView() == this;
}

const Font* TextEdit::getFont() {
    if (!font && !systemFont)
        systemFont = Font::create({}, kSystemFontSize);
    return font ? font : systemFont.get();
}

double TextEdit::widthUpTo(std::size_t position) {
    return getFont() ? getFont()->getTextWidth(encodeUtf8(text.substr(0, position))) : 0;
}

double TextEdit::getTextLeft() {
    const Rect room = getBounds().inset(kMargin, 0);
    const double spare = room.width() - widthUpTo(text.size());
    if (spare >= 0) {
        scroll = 0;
        return room.left + (alignment == Alignment::Right ? spare : alignment == Alignment::Centre ? spare / 2 : 0);
    }
    const double caretX = widthUpTo(caret);
    scroll = std::min({std::max(scroll, caretX - room.width()), caretX, -spare});
    return room.left - scroll;
}

std::size_t TextEdit::positionAt(double x) {
    const double offset = x - getTextLeft();
    const auto liesBefore = [&](std::size_t index) { return (widthUpTo(index) + widthUpTo(index + 1)) / 2 < offset; };
    // The middles of the characters grow along the text, so the first one past the offset is found by halving.
    std::size_t first = 0;
    for (std::size_t count = text.size(); count > 0;) {
        const std::size_t half = count / 2;
        if (liesBefore(first + half)) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

std::size_t TextEdit::stepFrom(std::size_t position, bool forward, bool byWord) const {
    const std::size_t limit = forward ? text.size() : 0;
    const auto startsWord = [this](std::size_t index) { return text[index] != U' ' && text[index - 1] == U' '; };
    while (position != limit) {
        position = forward ? position + 1 : position - 1;
        if (!byWord || position == limit || startsWord(position))
            break;
    }
    return position;
}

void TextEdit::select(std::size_t newAnchor, std::size_t newCaret) {
    anchor = newAnchor;
    caret = newCaret;
    blinkTicks = 0;
    invalidate();
}

void TextEdit::selectWordAt(std::size_t position) {
    std::size_t start = position;
    while (start > 0 && text[start - 1] != U' ')
        --start;
    select(start, std::min(text.find(U' ', position), text.size()));
}

void TextEdit::replaceSelection(std::u32string replacement) {
    const std::size_t start = selectionStart();
    const std::size_t replaced = selectionEnd() - start;
    const std::size_t room = kMaxLength - std::min(kMaxLength, text.size() - replaced);
    replacement.resize(std::min({replacement.size(), replacement.find_first_of(U"\r\n"), room}));
    std::erase_if(replacement, isControlCharacter);
    if (replacement.empty() && replaced == 0)
        return;
    text.replace(start, replaced, replacement);
    select(start + replacement.size(), start + replacement.size());
    textChanged();
}

bool TextEdit::runShortcut(char32_t letter) {
    switch (letter) {
    case U'a':
        select(0, text.size());
        return true;
    case U'c':
    case U'x':
        if (anchor != caret && isAttached())
            getFrame()->setClipboardText(getSelectedText());
        if (letter == U'x')
            replaceSelection({});
        return true;
    case U'v':
        if (const std::string pasted = isAttached() ? getFrame()->getClipboardText() : ""; !pasted.empty())
            replaceSelection(decodeUtf8(pasted));
        return true;
    default:
        return false;
    }
}

void TextEdit::finish() {
    if (hasFocus())
        getFrame()->setFocusView(nullptr);
}

bool TextEdit::onKeyDown(const KeyEvent& event) {
    const bool extend = event.modifiers & kShift;
    const bool control = event.modifiers & kControl;
    const auto moveTo = [&](std::size_t position) { select(extend ? anchor : position, position); };
    const bool collapse = anchor != caret && !extend;

    switch (event.key) {
    case Key::Character:
        if (control)
            return runShortcut(event.character);
        if (isControlCharacter(event.character))
            return false;
        replaceSelection({event.character});
        return true;
    case Key::Backspace:
    case Key::Delete:
        if (anchor == caret)
            caret = stepFrom(caret, event.key == Key::Delete, control);
        replaceSelection({});
        return true;
    case Key::Left:
        moveTo(collapse ? selectionStart() : stepFrom(caret, false, control));
        return true;
    case Key::Right:
        moveTo(collapse ? selectionEnd() : stepFrom(caret, true, control));
        return true;
    case Key::Home:
    case Key::Up:
        moveTo(0);
        return true;
    case Key::End:
    case Key::Down:
        moveTo(text.size());
        return true;
    case Key::Escape:
        if (text != textAtStart) {
            setText(encodeUtf8(textAtStart));
            textChanged();
        }
        [[fallthrough]];
    case Key::Return:
    case Key::Tab:
        entered = event.key == Key::Return;
        finish();
        return true;
    }
    return false;
}

MouseResult TextEdit::onMouseDown(const MouseEvent& event) {
    if (!event.has(kLeftButton))
        return MouseResult::HandledOnce;
    if (isAttached())
        getFrame()->setFocusView(this);
    const std::size_t position = positionAt(event.position.x);
    if (event.has(kDoubleClick)) {
        selectWordAt(position);
        return MouseResult::HandledOnce;
    }
    select(event.has(kShift) ? anchor : position, position);
    return MouseResult::Handled;
}

MouseResult TextEdit::onMouseMoved(const MouseEvent& event) {
    if (event.has(kLeftButton))
        select(anchor, positionAt(event.position.x));
    return MouseResult::Handled;
}

void TextEdit::onFocusGained() {
    entered = false;
    textAtStart = text;
    select(0, text.size());
    setWantsIdle(true);
}

void TextEdit::onFocusLost() {
    setWantsIdle(false);
    invalidate();
}

void TextEdit::onIdle() {
    blinkTicks = (blinkTicks + 1) % (2 * kTicksPerBlink);
    if (blinkTicks % kTicksPerBlink == 0)
        invalidate();
}

void TextEdit::draw(DrawContext& context) {
    context.fillRect(getBounds(), backgroundColor);
    if (!getFont())
        return;
    const double left = std::round(getTextLeft());
    const Rect line = Rect::ofSize({0, getFont()->getAscent() + getFont()->getDescent()}).centredIn(getBounds());
    const auto span = [&](double from, double to) { return Rect{left + from, line.top, left + to, line.bottom}; };

    if (hasFocus())
        context.fillRect(span(widthUpTo(anchor), widthUpTo(caret)), textColor.withAlpha(kSelectionAlpha));
    context.setFont(getFont());
    context.setTextColor(textColor);
    context.drawText(getText(), span(0, 0), Alignment::Left);
    if (hasFocus() && anchor == caret && blinkTicks < kTicksPerBlink) {
        const double x = widthUpTo(caret);
        context.fillRect(span(x, x + 1), textColor);
    }
}

} // namespace Kit
