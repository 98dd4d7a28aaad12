#include "platform/os/Native.h"
#include "platform/os/windows/WideText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <windows.h>

namespace Fendrel::Native {
namespace {

struct StandardButton {
    int id;
    std::size_t index;
};

constexpr StandardButton kButtons[] = {{IDOK, 0}, {IDYES, 0}, {IDNO, 1}, {IDCANCEL, 2}};

thread_local HHOOK captionHook = nullptr;
thread_local const std::vector<std::string>* pendingCaptions = nullptr;

void removeCaptionHook() {
    if (captionHook != nullptr)
        UnhookWindowsHookEx(std::exchange(captionHook, nullptr));
}

/// Renames the buttons of the next window that this thread activates, before it shows.
LRESULT CALLBACK captionHookProc(int code, WPARAM window, LPARAM extra) {
    if (code != HCBT_ACTIVATE) {
        CallNextHookEx(captionHook, code, window, extra);
        return 0;
    }
    removeCaptionHook();
    const auto box = reinterpret_cast<HWND>(window);
    for (const auto& [id, index] : kButtons)
        if (index < pendingCaptions->size() && GetDlgItem(box, id) != nullptr)
            SetDlgItemTextW(box, id, toWide((*pendingCaptions)[index]).c_str());
    return 0;
}

UINT styleOf(const Message& message) {
    constexpr UINT kIconStyles[] = {0, MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION};
    constexpr UINT kButtonStyles[] = {MB_OK, MB_YESNO, MB_YESNOCANCEL};
    return MB_SYSTEMMODAL | kIconStyles[static_cast<int>(message.icon)] |
           kButtonStyles[static_cast<int>(message.buttons) - 1];
}

HWND activeWindow() {
    GUITHREADINFO foreground{};
    foreground.cbSize = sizeof foreground;
    return GetGUIThreadInfo(0, &foreground) ? foreground.hwndActive : nullptr;
}

/// The id of the pressed button, or 0 when there was no box.
int runMessageBox(HWND owner, const Message& message) {
    const std::wstring text = toWide(message.text);
    const std::wstring title = toWide(message.title);
    if (!message.captions.empty()) {
        pendingCaptions = &message.captions;
        captionHook = SetWindowsHookExW(WH_CBT, captionHookProc, nullptr, GetCurrentThreadId());
    }
    const int pressed = MessageBoxW(owner, text.c_str(), title.c_str(), styleOf(message));
    removeCaptionHook();
    return pressed;
}

int askForProgram(const std::wstring& target) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_INVOKEIDLIST;
    request.lpVerb = L"openas";
    request.lpFile = target.c_str();
    request.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&request) ? 1 : 0;
}

void CALLBACK timerProc(HWND window, UINT, UINT_PTR context, DWORD) {
    if (const auto fired = reinterpret_cast<void (*)(void*)>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        fired(reinterpret_cast<void*>(context));
}

constexpr wchar_t kTimerIdProperty[] = L"MorvaneTimerId";

/// The static item of a message box that holds its text.
constexpr int kMessageTextId = 0xFFFF;

HHOOK boxAnswerHook = nullptr;

std::string windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(std::max(GetWindowTextLengthW(window), 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return fromWide(text);
}

bool isDialog(HWND window) {
    wchar_t className[8] = {};
    return GetClassNameW(window, className, std::size(className)) > 0 && std::wstring_view(className) == L"#32770";
}

/// The button that Escape would press: the last of the box.
int lastButtonOf(HWND box) {
    for (const int id : {IDCANCEL, IDNO, IDOK})
        if (GetDlgItem(box, id) != nullptr)
            return id;
    return IDOK;
}

/// Sees each dialog of the thread once it has its texts and before it shows, writes it down and ends it. A box that
/// ends in its first message is never shown.
LRESULT CALLBACK answerBoxHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* const call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && isDialog(call->hwnd)) {
        const HWND textItem = GetDlgItem(call->hwnd, kMessageTextId);
        std::string line = windowText(call->hwnd) + ": " + (textItem != nullptr ? windowText(textItem) : "");
        std::ranges::replace_if(
            line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
        std::fprintf(stderr, "%s\n", line.c_str());
        EndDialog(call->hwnd, lastButtonOf(call->hwnd));
    }
    return CallNextHookEx(boxAnswerHook, code, wParam, lParam);
}

} // namespace

std::optional<int> showMessage(const Message& message) {
    int pressed = runMessageBox(activeWindow(), message);
    if (pressed == 0) // The active window may be another program's, and may have gone meanwhile.
        pressed = runMessageBox(nullptr, message);

    const auto buttons = static_cast<std::size_t>(message.buttons);
    for (const auto& [id, index] : kButtons)
        if (id == pressed) // A box without Cancel that was left with Escape or its close box answers its last button.
            return static_cast<int>(std::min(index, buttons - 1));
    return kNoButton; // Neither OK nor Yes: a box that never showed agrees to nothing.
}

int openWithShell(const std::string& target) {
    const std::wstring wide = toWide(target);
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW));
    return result == SE_ERR_NOASSOC ? askForProgram(wide) : static_cast<int>(result);
}

void keepLibraryBoxesOffTheDesktop() {
    if (boxAnswerHook == nullptr)
        boxAnswerHook = SetWindowsHookExW(WH_CALLWNDPROCRET, answerBoxHookProc, nullptr, GetCurrentThreadId());
}

ScreenSize screenSize() {
    return {.width = GetSystemMetrics(SM_CXSCREEN), .height = GetSystemMetrics(SM_CYSCREEN)};
}

// The timer hangs on a hidden window of a class of the system's own. Unlike a thread's timer it can be killed from any
// thread, and no window procedure of ours is left behind when the library is unloaded.
void* startTimer(int periodMs, void (*fired)(void*), void* context) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fired));
    SetPropW(window, kTimerIdProperty, context);
    SetTimer(window, reinterpret_cast<UINT_PTR>(context), static_cast<UINT>(periodMs), timerProc);
    return window;
}

void stopTimer(void* timer) {
    const auto window = static_cast<HWND>(timer);
    if (window == nullptr)
        return;
    KillTimer(window, reinterpret_cast<UINT_PTR>(RemovePropW(window, kTimerIdProperty)));
    if (!DestroyWindow(window))
        PostMessageW(window, WM_CLOSE, 0, 0); // Only the window's own thread may destroy it.
}

} // namespace Fendrel::Native
