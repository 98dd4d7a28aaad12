#include "platform/os/GuiTimer.h"
#include "platform/os/Messages.h"
#include "platform/os/windows/WideText.h"

#include <gtest/gtest.h>
#include <string_view>
#include <utility>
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

TEST(Windows, EachKindOfBoxHasItsButtonsAndAnswersOnlyOkOrYesWithZero) {
    struct Case {
        bool warning;
        bool question;
        int press;
        std::string_view buttons;
        int answer;
    };
    constexpr Case kCases[] = {
        {false, false, IDOK, "OK", 0},    {false, false, IDCANCEL, "OK", 0}, // What Escape sends.
        {true, false, IDOK, "OK", 0},     {false, true, IDYES, "Yes No", 0}, {false, true, IDNO, "Yes No", 1},
        {true, true, IDYES, "Yes No", 0}, {true, true, IDNO, "Yes No", 1},
    };
    constexpr std::pair<int, std::string_view> kNames[] = {
        {IDOK, "OK"}, {IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    for (const Case& kind : kCases) {
        std::string buttons;
        bool pressed = false;
        const GuiTimer user(10, [&] {
            const HWND box = FindWindowW(nullptr, L"Kind");
            if (pressed || box == nullptr || !IsWindowVisible(box))
                return;
            for (const auto& [id, name] : kNames)
                if (GetDlgItem(box, id) != nullptr)
                    buttons += (buttons.empty() ? "" : " ") + std::string(name);
            pressed = PostMessageW(box, WM_COMMAND, kind.press, 0) != 0;
        });
        EXPECT_EQ(showMessage("Kind", "text", kind.warning, kind.question), kind.answer)
            << kind.warning << kind.question << kind.press;
        EXPECT_EQ(buttons, kind.buttons) << kind.warning << kind.question;
    }
}

TEST(Windows, TheBoxBelongsToTheActiveWindow) {
    const HWND main = CreateWindowExW(0, L"STATIC", L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    SetForegroundWindow(main);
    SetActiveWindow(main);
    HWND owner = nullptr;
    const GuiTimer user(10, [&] {
        if (const HWND box = FindWindowW(nullptr, L"Owned"); box != nullptr && IsWindowVisible(box)) {
            owner = GetWindow(box, GW_OWNER);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(showMessage("Owned", "text"), 0);
    EXPECT_EQ(owner, main);
    DestroyWindow(main);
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
