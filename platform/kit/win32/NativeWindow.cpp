/*
 * Wraps a Win32 window whose messages go to the virtual onMessage, and offers helpers for sizes
 * and for pumping the message queue. The window's user data points back to the object; create sets
 * it and destroy clears it. A message without that pointer, or without an answer from onMessage,
 * gets the default handling.
 */
#include "platform/kit/win32/NativeWindow.h"

#include "platform/os/GuiCall.h"
#include "platform/os/windows/WideText.h"

#include <utility>

namespace Kit::Win32 {
namespace {

constexpr const wchar_t* kClassName = L"MorvaneKitWindow";

/// The library, not the host's program: a window class belongs to its module, so two products never share one.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    // Any address inside the module will do, here that of the class name. The reference count
    // stays as it is, so nothing has to be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       kClassName, &module);
    return module;
}

Point sizeOf(const RECT& rect) {
    return {static_cast<double>(rect.right - rect.left), static_cast<double>(rect.bottom - rect.top)};
}

} // namespace

bool NativeWindow::create(HWND parent, DWORD style, const std::string& title, Point size) {
    WNDCLASSW windowClass{};
    // Without this style Windows sends no double-click messages.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    // Fails when an earlier window has registered the class, which does no harm: the result that
    // counts is that of CreateWindowExW.
    RegisterClassW(&windowClass);

    const int origin = parent ? 0 : CW_USEDEFAULT;
    handle = CreateWindowExW(0, kClassName, Fendrel::toWide(title).c_str(), style, origin, origin, toPixel(size.x),
                             toPixel(size.y), parent, nullptr, thisModule(), nullptr);
    if (handle)
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return handle != nullptr;
}

void NativeWindow::destroy() {
    if (const HWND window = std::exchange(handle, nullptr)) {
        // Cut before DestroyWindow, so the messages sent during destruction no longer reach the
        // object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // Refused while another window still uses the class.
    UnregisterClassW(kClassName, thisModule());
}

LRESULT CALLBACK NativeWindow::procedure(HWND window, UINT message, WPARAM word, LPARAM parameter) {
    const Fendrel::GuiCall call;
    if (auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        // The window can also go down with its parent. Forgetting the handle here keeps destroy
        // from using it afterwards.
        if (message == WM_NCDESTROY)
            self->handle = nullptr;
        try {
            if (const auto result = self->onMessage(message, word, parameter))
                return *result;
        } catch (...) {
            // The caller is the host's message loop: nothing may be thrown into it.
        }
    }
    return DefWindowProcW(window, message, word, parameter);
}

void resizeWindow(HWND window, Point size) {
    SetWindowPos(window, nullptr, 0, 0, toPixel(size.x), toPixel(size.y), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Point getOuterSize(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return sizeOf(outer);
}

Point resizeInside(HWND window, Point size) {
    RECT inside{};
    GetClientRect(window, &inside);
    // An inside of 384 x 261 that should be 400 x 300 gives a growth of 16 x 39, which is added to
    // the outer size. The frame's thickness thus needs no calculation.
    const Point growth = size - sizeOf(inside);
    resizeWindow(window, getOuterSize(window) + growth);
    return growth;
}

bool dispatchMessages(int timeoutMs) {
    // A bound, because timers that take longer than their period never let the queue run empty.
    constexpr int kMaxMessages = 32;
    // The last flag makes the wait end for input that is already queued, even if an earlier call
    // has seen it.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message{};
    for (int count = 0; count < kMaxMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++count) {
        if (message.message == WM_QUIT) {
            // The quit message was just removed from the queue, so it is posted again for the loop
            // outside.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

} // namespace Kit::Win32
