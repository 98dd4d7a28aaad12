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

} // namespace
} // namespace Fendrel
