// An HWND whose messages go to a virtual function. The window class is registered only while a window needs it.
#pragma once

#include "platform/kit/graphics/Geometry.h"

#include <string>
#include <windows.h>

namespace Kit::Win32 {

class NativeWindow {
public:
    NativeWindow() = default;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    virtual ~NativeWindow() { destroy(); }

protected:
    bool create(HWND parent, DWORD style, const std::string& title, Point size);
    void destroy();
    /// Null before `create`, and once the window is gone by anyone's doing.
    HWND getHandle() const { return handle; }

    /// Nothing leaves the message to the system.
    virtual std::optional<LRESULT> onMessage(UINT message, WPARAM word, LPARAM parameter) = 0;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM word, LPARAM parameter);

    HWND handle = nullptr;
};

void resizeWindow(HWND window, Point size);
/// Resizes a window so that its inside gets this size, and returns by how much it grew.
Point resizeInside(HWND window, Point size);
Point getOuterSize(HWND window);

/// Waits for messages of this thread, no longer than the time-out, and dispatches some. False when the program has
/// been told to quit; that message is left for its own loop.
bool dispatchMessages(int timeoutMs);

} // namespace Kit::Win32
