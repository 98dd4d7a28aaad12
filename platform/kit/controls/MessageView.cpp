#include "platform/kit/controls/MessageView.h"

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/graphics/Utf8.h"
#include "platform/kit/views/Frame.h"

#include <cmath>

namespace Kit {
namespace {

using Fendrel::MessageIcon;

constexpr double kFontSize = 13;
constexpr double kLineHeight = 18;
constexpr double kMargin = 20;
constexpr double kGap = 10;
constexpr double kIconSize = 32;
constexpr double kMaxTextWidth = 460;
constexpr std::size_t kMaxLines = 30;
constexpr Point kButtonSize{84, 28};

constexpr Color kBackground{240, 240, 240};
constexpr Color kText{24, 24, 24};
constexpr Color kOutline{160, 160, 160};
constexpr Color kAccent{58, 110, 190};
constexpr Color kWarning{226, 150, 20};
constexpr Color kError{205, 55, 50};

/// Breaks at line feeds, after the last blank that fits, and inside a word that is longer than a line.
std::vector<std::string> wrap(const std::string& text, const Font& font) {
    std::vector<std::string> lines;
    std::u32string line;
    const auto endLine = [&](std::size_t length) {
        lines.push_back(encodeUtf8(line.substr(0, length)));
        line = line.substr(length);
    };
    for (const char32_t character : decodeUtf8(text)) {
        if (lines.size() == kMaxLines) {
            line = std::u32string{U'\u2026'};
            break;
        }
        if (character == U'\n') {
            endLine(line.size());
            continue;
        }
        line += character;
        if (font.getTextWidth(encodeUtf8(line)) > kMaxTextWidth) {
            const std::size_t blank = line.rfind(U' ');
            endLine(blank == line.npos ? line.size() - 1 : blank + 1);
        }
    }
    endLine(line.size());
    return lines;
}

std::vector<std::string> captionsOf(const Fendrel::Message& message) {
    std::vector<std::string> captions{message.buttons == Fendrel::MessageButtons::ok ? "OK" : "Yes", "No", "Cancel"};
    captions.resize(static_cast<std::size_t>(message.buttons));
    for (std::size_t i = 0; i < std::min(captions.size(), message.captions.size()); ++i)
        if (!message.captions[i].empty())
            captions[i] = message.captions[i];
    return captions;
}

} // namespace

Ref<MessageView> MessageView::create(const Fendrel::Message& message) {
    auto font = Font::create({}, kFontSize);
    return Ref<MessageView>::adopt(font ? new MessageView(message, std::move(font)) : nullptr);
}

MessageView::MessageView(const Fendrel::Message& message, std::unique_ptr<Font> textFont)
    : font(std::move(textFont)), icon(message.icon), lines(wrap(message.text, *font)) {
    const double textHeight = std::max(kIconSize, kLineHeight * static_cast<double>(lines.size()));
    Rect rect{0, 2 * kMargin + textHeight, kMargin - kGap, 2 * kMargin + textHeight + kButtonSize.y};
    for (std::string& caption : captionsOf(message)) {
        rect.left = rect.right + kGap;
        rect.right = rect.left + std::max(kButtonSize.x, std::ceil(font->getTextWidth(caption)) + 2 * kGap);
        buttons.push_back({std::move(caption), rect});
    }

    double right = std::max(rect.right, kMaxTextWidth / 2);
    for (const std::string& line : lines)
        right = std::max(right, getTextLeft() + std::ceil(font->getTextWidth(line)));
    for (Button& button : buttons)
        button.rect = button.rect.movedBy({right - rect.right, 0});
    setBounds({0, 0, right + kMargin, rect.bottom + kMargin});
}

double MessageView::getTextLeft() const {
    return icon == MessageIcon::none ? kMargin : 2 * kMargin + kIconSize;
}

void MessageView::drawIcon(DrawContext& context) const {
    if (icon == MessageIcon::none)
        return;
    const Rect disc = Rect::at({kMargin, kMargin}, {kIconSize, kIconSize});
    context.setFillColor(icon == MessageIcon::warning ? kWarning : icon == MessageIcon::error ? kError : kAccent);
    context.drawEllipse(disc, DrawStyle::Filled);

    const Path sign = font->getTextOutline(icon == MessageIcon::information ? "i"
                                           : icon == MessageIcon::question  ? "?"
                                                                            : "!");
    const DrawContext::Scope scope(context);
    context.translate(disc.centre());
    context.addTransform(Transform::scaling(2, 2));
    context.translate(-sign.getBounds().centre());
    context.setFillColor(kWhite);
    context.fillPath(sign);
}

void MessageView::draw(DrawContext& context) {
    context.fillRect(getBounds(), kBackground);
    context.setAntialiased(true);
    context.setFont(font.get());
    context.setTextColor(kText);
    drawIcon(context);

    const double spare = std::max(kIconSize - kLineHeight * static_cast<double>(lines.size()), 0.0);
    Rect row = Rect::at({getTextLeft(), kMargin + spare / 2}, {kMaxTextWidth, kLineHeight});
    for (const std::string& line : lines) {
        context.drawText(line, row, Alignment::Left);
        row = row.movedBy({0, kLineHeight});
    }

    context.setFillColor(kWhite);
    for (const Button& button : buttons) {
        const bool isMarked = &button == &buttons[marked];
        context.setStrokeColor(isMarked ? kAccent : kOutline);
        context.setLineWidth(isMarked ? 2 : 1);
        context.drawRect(button.rect, DrawStyle::FilledAndStroked);
        context.drawText(button.caption, button.rect, Alignment::Centre);
    }
}

void MessageView::mark(int button) {
    marked = (button + getLastButton() + 1) % (getLastButton() + 1);
    invalidate();
}

MouseResult MessageView::onMouseDown(const MouseEvent& event) {
    if (isAttached())
        getFrame()->setFocusView(this);
    for (int button = 0; button <= getLastButton(); ++button)
        if (event.has(kLeftButton) && buttons[button].rect.contains(event.position)) {
            mark(button);
            return MouseResult::Handled;
        }
    return MouseResult::HandledOnce;
}

MouseResult MessageView::onMouseUp(const MouseEvent& event) {
    if (buttons[marked].rect.contains(event.position))
        answer = marked;
    return MouseResult::Handled;
}

bool MessageView::onKeyDown(const KeyEvent& event) {
    if (event.key == Key::Return || event.character == U' ')
        answer = marked;
    else if (event.key == Key::Escape)
        answer = getLastButton();
    else if (event.key == Key::Left || (event.key == Key::Tab && (event.modifiers & kShift)))
        mark(marked - 1);
    else if (event.key == Key::Right || event.key == Key::Tab)
        mark(marked + 1);
    return true;
}

} // namespace Kit
