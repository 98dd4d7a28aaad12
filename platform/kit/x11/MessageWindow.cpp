#include "platform/kit/system/MessageWindow.h"

#include "platform/kit/controls/MessageView.h"
#include "platform/kit/views/Frame.h"
#include "platform/kit/x11/DesktopWindow.h"
#include "platform/kit/x11/FrameWindow.h"

namespace Kit {
namespace {

/// Runs on whichever thread has the message, with that thread's connection. It pumps no timers: the caller may be in
/// the middle of changing what they would look at.
std::optional<int> showInWindow(const Fendrel::Message& message) {
    const auto connection = X11::Connection::forThisThread();
    if (!connection)
        return std::nullopt;
    const Ref<MessageView> view = MessageView::create(message);
    const Point size = view ? view->getBounds().size() : Point{};
    const auto outer =
        view ? X11::DesktopWindow::create(message.title, size, X11::DesktopWindow::Role::Dialog) : nullptr;
    const auto inner = outer ? X11::FrameWindow::create(outer->getId(), size) : nullptr;
    const auto frame = make<Frame>(size);
    if (!frame->open(inner))
        return std::nullopt;
    frame->addView(view);

    constexpr int kSliceMs = 50;
    const X11::Connection::ModalScope modal(*connection, {outer->getId(), inner->getId()});
    bool focused = false;
    while (!view->getAnswer() && outer->processEvents(kSliceMs)) {
        if (outer->isShown() && !std::exchange(focused, true))
            frame->setFocusView(view.get());
        frame->paint();
    }
    return view->getAnswer().value_or(view->getLastButton());
}

} // namespace

void installMessageWindow() {
    Fendrel::setMessageWindow(showInWindow);
}

} // namespace Kit
