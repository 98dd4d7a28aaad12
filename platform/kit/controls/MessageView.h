// The inside of a message box: icon, wrapped text and buttons.
#pragma once

#include "platform/kit/graphics/Font.h"
#include "platform/kit/views/View.h"
#include "platform/os/Messages.h"

namespace Kit {

/// Takes the size that its message needs. Return presses the marked button, which Tab and the arrows move; Escape
/// presses the last.
class MessageView final : public View {
public:
    /// Null on a system without fonts.
    static Ref<MessageView> create(const Fendrel::Message& message);

    std::optional<int> getAnswer() const { return answer; }
    int getLastButton() const { return static_cast<int>(buttons.size()) - 1; }

    void draw(DrawContext& context) override;
    MouseResult onMouseDown(const MouseEvent& event) override;
    MouseResult onMouseUp(const MouseEvent& event) override;
    bool wantsFocus() const override { return true; }
    bool onKeyDown(const KeyEvent& event) override;

private:
    struct Button {
        std::string caption;
        Rect rect;
    };

    MessageView(const Fendrel::Message& message, std::unique_ptr<Font> textFont);

    double getTextLeft() const;
    void drawIcon(DrawContext& context) const;
    void mark(int button);

    std::unique_ptr<Font> font;
    Fendrel::MessageIcon icon = Fendrel::MessageIcon::none;
    std::vector<std::string> lines;
    std::vector<Button> buttons;
    int marked = 0;
    std::optional<int> answer;
};

} // namespace Kit
