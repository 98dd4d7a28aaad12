#include "platform/os/GuiTimer.h"
#include "platform/os/Messages.h"
#include "platform/os/windows/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace Fendrel {
namespace {

std::string textOf(HWND box, int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(box, id, text, static_cast<int>(std::size(text)));
    return fromWide(text);
}

// The box runs the message loop, so this also shows that the loop drives our timers.
TEST(Windows, AMessageBoxShowsOurCaptionsAndReportsTheButton) {
    std::string captions;
    const GuiTimer user(10, [&] {
        const HWND box = FindWindowW(nullptr, L"Größe");
        if (box == nullptr || !IsWindowVisible(box))
            return;
        captions = textOf(box, IDYES) + '|' + textOf(box, IDNO) + '|' + textOf(box, IDCANCEL);
        PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    EXPECT_EQ(
        showMessage(
            {.title = "Größe", .buttons = MessageButtons::yesNoCancel, .captions = {"Save", "Discard", "Später"}}),
        1);
    EXPECT_EQ(captions, "Save|Discard|Später");
}

TEST(Windows, ABoxThatCannotBeMadeAgreesToNothing) {
    const GuiTimer user(10, [] { // Presses OK if the box does show, so that a fault fails rather than hangs.
        if (const HWND box = FindWindowW(nullptr, L"Unmade"))
            PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    const HHOOK refuseWindows = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM window, LPARAM extra) -> LRESULT {
            return code == HCBT_CREATEWND ? 1 : CallNextHookEx(nullptr, code, window, extra);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(refuseWindows, nullptr);

    EXPECT_EQ(showMessage("Unmade", "text"), 1);
    EXPECT_EQ(showMessage({.title = "Unmade", .buttons = MessageButtons::yesNo}), kNoButton);
    UnhookWindowsHookEx(refuseWindows);
}

} // namespace
} // namespace Fendrel
