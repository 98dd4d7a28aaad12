/*
 * Wraps the effect's editor in two windows: `Inner` owns a JUCE desktop window, and its `holder`
 * embeds that window in the outer component. The effect makes its own window a child of it, and
 * the sizing, idling and key code finds that child afresh through `getChild`. While keys are
 * forwarded, the child's window procedure is replaced, and a static list leads from the window
 * handle back to its `Inner`.
 */
#include "bridge/editor/ViewComponent.h"

#include <juce_gui_basics/native/juce_win32_ScopedThreadDPIAwarenessSetter.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <windows.h>

namespace Bridge {
namespace {

bool isKeyMessage(UINT message) {
    constexpr std::array<UINT, 6> kMessages{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_APPCOMMAND};
    return std::ranges::count(kMessages, message) > 0;
}

WNDPROC exchangeProcedure(HWND window, WNDPROC procedure) {
    // Hands back the procedure that was in place. Windows may return a handle instead of a plain
    // address, so it may be run only through `CallWindowProcW`.
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

} // namespace

class ViewComponent::Inner final : public juce::Component {
public:
    Inner() {
        setOpaque(true);
        // The window handle exists only once the component is on the desktop, so this has to come
        // before `setHWND`.
        addToDesktop(0);
        holder.setHWND(getWindowHandle());
    }

    ~Inner() override { stopForwarding(); }

    HWND getChild() const { return GetWindow(static_cast<HWND>(getWindowHandle()), GW_CHILD); }

    void startForwarding() {
        // A second exchange would save our own procedure as the child's, and each message would
        // then call itself without end.
        if (forwardedChild != nullptr || getChild() == nullptr)
            return;
        forwardedChild = getChild();
        forwarders.push_back(this);
        childProcedure = exchangeProcedure(forwardedChild, editorKeyWindowProc);
    }

    void stopForwarding() {
        // The effect may have destroyed its window already, and a null handle fails this test too,
        // so stopping twice does no harm. The procedure goes back before the list entry is erased,
        // since without an entry messages would reach only `DefWindowProcW`.
        if (IsWindow(forwardedChild))
            exchangeProcedure(forwardedChild, childProcedure);
        forwardedChild = nullptr;
        std::erase(forwarders, this);
    }

    void paint(juce::Graphics& graphics) override { graphics.fillAll(juce::Colours::black); }

    juce::HWNDComponent holder;

private:
    static LRESULT CALLBACK editorKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const auto found = std::ranges::find(forwarders, window, &Inner::forwardedChild);
        if (found == forwarders.end())
            return DefWindowProcW(window, message, wParam, lParam);

        // The key may make the host close the editor.
        const WNDPROC procedure = (*found)->childProcedure;
        if (isKeyMessage(message))
            SendMessageW(static_cast<HWND>((*found)->holder.getWindowHandle()), message, wParam, lParam);
        // The child still gets the key after the top-level window has had it. `found` may dangle
        // by now, so only the copied procedure is used.
        return CallWindowProcW(procedure, window, message, wParam, lParam);
    }

    static inline std::vector<Inner*> forwarders;
    HWND forwardedChild = nullptr;
    WNDPROC childProcedure = nullptr;
};

ViewComponent::ViewComponent() : inner(std::make_unique<Inner>()) {
    setOpaque(true);
    addAndMakeVisible(inner->holder);
}

ViewComponent::~ViewComponent() = default;

void* ViewComponent::prepareParentWindow() {
    return inner->getWindowHandle();
}

void ViewComponent::updateNativeBounds() {
    inner->holder.setBounds(getLocalBounds());
    // `setBounds` does nothing when the bounds are unchanged, so the native window is moved
    // explicitly.
    inner->holder.updateHWNDBounds();
}

std::optional<ViewComponent::Size> ViewComponent::getChildSize() const {
    const HWND child = inner->getChild();
    if (child == nullptr)
        return std::nullopt;
    // Windows scales the rectangle to the DPI awareness of the calling thread, so the thread takes
    // on the child's while it measures.
    const juce::ScopedThreadDPIAwarenessSetter awareness(child);
    RECT area{};
    GetWindowRect(child, &area);
    return Size(area.right - area.left, area.bottom - area.top);
}

void ViewComponent::setChildSize(Size size) {
    const HWND child = inner->getChild();
    const juce::ScopedThreadDPIAwarenessSetter awareness(child);
    // The flags make Windows ignore the zero position and the null sibling: only the size changes,
    // and the focus stays where it is.
    SetWindowPos(child, nullptr, 0, 0, size.x, size.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewComponent::setForwardsKeys(bool shouldForward) {
    if (shouldForward)
        inner->startForwarding();
    else
        inner->stopForwarding();
}

void ViewComponent::idle(const std::function<void()>& idleEffect) {
    const juce::ScopedThreadDPIAwarenessSetter awareness(inner->getChild());
    idleEffect();
}

} // namespace Bridge
