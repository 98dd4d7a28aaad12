#include "tests/platform/kit/RealDesktop.h"

#include "platform/os/windows/WideText.h"

#include <shlobj.h>
#include <windows.h>

namespace Testing {
namespace {

POINT toNative(Kit::Point point) {
    return {Kit::toPixel(point.x), Kit::toPixel(point.y)};
}

} // namespace

struct RealDesktop::State {};

RealDesktop::RealDesktop() = default;

RealDesktop::~RealDesktop() = default;

void RealDesktop::moveMouse(void* window, Kit::Point position) {
    POINT point = toNative(position);
    ClientToScreen(static_cast<HWND>(window), &point);
    SetCursorPos(point.x, point.y);
}

void RealDesktop::setLeftButton(bool down) {
    mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

void RealDesktop::type(const std::string& text) {
    for (const char character : text) {
        const auto key = static_cast<BYTE>(character == '\n' ? VK_RETURN : character - 'a' + 'A');
        keybd_event(key, 0, 0, 0);
        keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    }
}

void RealDesktop::dropFile(void* window, Kit::Point position, const std::string& path,
                           const std::function<void()>& runEvents) {
    const std::wstring wide = Fendrel::toWide(path);
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t));
    auto* const header = static_cast<DROPFILES*>(GlobalLock(memory));
    *header = {sizeof(DROPFILES), toNative(position), FALSE, TRUE};
    std::ranges::copy(wide, reinterpret_cast<wchar_t*>(header + 1));
    GlobalUnlock(memory);
    PostMessageW(GetWindow(static_cast<HWND>(window), GW_CHILD), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    runEvents();
}

Kit::Color RealDesktop::getPixel(void* window, Kit::Point position) {
    const HWND child = GetWindow(static_cast<HWND>(window), GW_CHILD);
    const HDC device = GetDC(child);
    const COLORREF color = GetPixel(device, toNative(position).x, toNative(position).y);
    ReleaseDC(child, device);
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

} // namespace Testing
