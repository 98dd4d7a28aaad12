/*
 * Puts a Frame inside a window that the host supplies, as a child window. Messages arrive in
 * onMessage, which answers painting and cursor questions itself and hands the rest to handleInput,
 * to be turned into calls on the frame. Drawing goes the other way: the frame's present marks
 * areas as invalid, and WM_PAINT later copies the frame's picture to the screen. The flags for
 * focus and mouse capture change before the matching system call, so that the messages this call
 * triggers are not taken for a loss from outside.
 */
#include "platform/kit/graphics/Utf8.h"
#include "platform/kit/system/Window.h"
#include "platform/kit/views/Frame.h"
#include "platform/kit/win32/GdiPlus.h"
#include "platform/kit/win32/NativeWindow.h"
#include "platform/kit/win32/Shell.h"
#include "platform/os/windows/WideText.h"

#include <windowsx.h>

namespace Kit::Win32 {
namespace {

// Ties one mouse button to its messages and to the bit that marks it as held in the word of a
// mouse message.
struct ButtonMessages {
    Buttons button;
    WPARAM heldBit;
    UINT down, doubleClick, up;
    /// Tells apart the buttons that share their messages.
    WORD extraNumber;
};

constexpr ButtonMessages kButtons[] = {
    {kLeftButton, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0},
    {kMiddleButton, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, 0},
    {kRightButton, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, 0},
    {kFourthButton, MK_XBUTTON1, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP, XBUTTON1},
    {kFifthButton, MK_XBUTTON2, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP, XBUTTON2},
};

constexpr std::pair<WPARAM, Key> kNamedKeys[] = {
    {VK_RETURN, Key::Return}, {VK_ESCAPE, Key::Escape}, {VK_TAB, Key::Tab},     {VK_BACK, Key::Backspace},
    {VK_DELETE, Key::Delete}, {VK_LEFT, Key::Left},     {VK_RIGHT, Key::Right}, {VK_UP, Key::Up},
    {VK_DOWN, Key::Down},     {VK_HOME, Key::Home},     {VK_END, Key::End},
};

// Translates the held bits of a mouse message: MK_LBUTTON | MK_RBUTTON gives kLeftButton |
// kRightButton. Shift and Control bits in the same word match no entry and drop out.
Buttons heldButtons(WPARAM word) {
    Buttons held = 0;
    for (const ButtonMessages& entry : kButtons)
        held |= word & entry.heldBit ? entry.button : 0;
    return held;
}

Point toPoint(POINT point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

// Reads both halves as signed numbers: a captured mouse left of the window, or a screen left of
// the main one, gives negative coordinates.
POINT pointIn(LPARAM parameter) {
    return {GET_X_LPARAM(parameter), GET_Y_LPARAM(parameter)};
}

class FrameWindow final : public Window, private NativeWindow {
public:
    bool open(HWND parent, Point size) {
        if (!IsWindow(parent) || !create(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, {}, size))
            return false;
        DragAcceptFiles(getHandle(), TRUE);
        return true;
    }

    void close() override {
        // Must come before destroy, which clears the handle that is needed to give the focus back.
        setKeyboardWanted(false);
        destroy();
    }

    void setSize(Point size) override { resizeWindow(getHandle(), size); }

    void resizeParent(Point size) override {
        HWND window = GetParent(getHandle());
        // The outer windows take on the same growth: if the parent's inside goes from 400 x 300 to
        // 500 x 350, each window visited by the loop becomes 100 wider and 50 higher, whatever its
        // borders measure.
        const Point growth = resizeInside(window, size);
        // Up to the host's floating window, or to a document window inside its main one.
        while ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) &&
               !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_MDICHILD)) {
            window = GetParent(window);
            resizeWindow(window, getOuterSize(window) + growth);
        }
    }

    // Ignores the bitmap, since paint fetches the picture from the frame. FALSE leaves the
    // background alone, as the picture covers it.
    void present(const Bitmap&, std::span<const Rect> rects) override {
        for (const Rect& rect : rects) {
            const RECT area{toPixel(rect.left), toPixel(rect.top), toPixel(rect.right), toPixel(rect.bottom)};
            if (getHandle())
                InvalidateRect(getHandle(), &area, FALSE);
        }
    }

    /// The host's message loop delivers them.
    void processEvents() override {}

    // Pumps messages itself, for at most one slice of waiting per call. False means that the
    // window is gone or the program is quitting.
    bool waitForEvents() override {
        constexpr int kSliceMs = 15;
        return getHandle() && dispatchMessages(kSliceMs);
    }

    void setCursor(Cursor wanted) override {
        const auto name = wanted == Cursor::Wait ? IDC_WAIT : wanted == Cursor::Text ? IDC_IBEAM : IDC_ARROW;
        const HCURSOR next = LoadCursorW(nullptr, name);
        // Outside the window the pointer belongs to others; the stored cursor then waits for the
        // next WM_SETCURSOR.
        if (std::exchange(cursor, next) != next && mouseInside)
            SetCursor(cursor);
    }

    void setKeyboardWanted(bool wanted) override {
        // The flag changes before the focus does, so the WM_KILLFOCUS caused by giving the focus
        // back finds it false and reports no loss.
        if (std::exchange(hasKeyboard, wanted) == wanted || !getHandle())
            return;
        if (wanted && GetFocus() != getHandle())
            formerFocus = SetFocus(getHandle());
        else if (!wanted && GetFocus() == getHandle())
            SetFocus(IsWindow(formerFocus) ? formerFocus : GetParent(getHandle()));
    }

    // A grab keeps the capture even with no button down; see the release of a button in
    // buttonChanged.
    void setMouseGrabbed(bool on) override {
        grabbed = on;
        capture(on);
    }

    Buttons getModifiers() override {
        // The sign bit of GetKeyState means down. The state is that of the message being handled,
        // not of the keyboard at this instant.
        const auto held = [](int key, Buttons modifier) { return GetKeyState(key) < 0 ? modifier : 0; };
        return held(VK_SHIFT, kShift) | held(VK_CONTROL, kControl) | held(VK_MENU, kAlt);
    }

    std::string getClipboardText() override { return readSystemClipboard(); }
    void setClipboardText(const std::string& text) override { writeClipboard(getHandle(), text); }

    std::vector<std::string> runFileDialog(const FileDialog& dialog) override {
        // The dialog needs the mouse, so a capture still held from the click that opened it ends
        // first.
        capture(false);
        return showFileDialog(getHandle(), dialog);
    }

private:
    std::optional<LRESULT> onMessage(UINT message, WPARAM word, LPARAM parameter) override {
        // Without a frame each message gets the default handling.
        if (!frame)
            return std::nullopt;
        // A handler may close the window and drop the last outside reference. This one keeps the
        // object alive until the method returns.
        const Ref<Window> self(this);
        switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            // Claims that the background is erased, which avoids a flash before the picture is
            // drawn.
            return 1;
        case WM_SETCURSOR:
            SetCursor(cursor);
            return TRUE;
        case WM_GETDLGCODE:
            // Asks a host that is a dialog not to keep Tab, Return or the arrows for itself, but
            // just while the frame wants the keyboard.
            return hasKeyboard ? DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS : 0;
        }
        // Input that the frame declines goes on to the default handling, which passes a wheel
        // message up to the parent.
        if (!handleInput(message, word, parameter))
            return std::nullopt;
        // The handler may have detached the frame, so it is checked again.
        if (frame)
            frame->paint();
        return 0;
    }

    bool handleInput(UINT message, WPARAM word, LPARAM parameter) {
        switch (message) {
        case WM_MOUSEMOVE:
            watchForLeaving();
            frame->mouseMoved({toPoint(pointIn(parameter)), heldButtons(word) | getModifiers()});
            return true;
        case WM_MOUSELEAVE:
            mouseInside = false;
            frame->mouseLeft();
            return true;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return wheelTurned(message == WM_MOUSEHWHEEL, word, pointIn(parameter));
        case WM_CAPTURECHANGED:
            // The parameter is the window that gains the capture. The flag is still set here only
            // when the capture was taken away, because capture clears it before releasing.
            if (reinterpret_cast<HWND>(parameter) != getHandle() && std::exchange(captured, false))
                grabbed ? frame->keyboardLost() : frame->releaseMouse();
            return true;
        case WM_KILLFOCUS:
            if (std::exchange(hasKeyboard, false))
                frame->keyboardLost();
            return true;
        case WM_KEYDOWN:
            return keyPressed(word);
        case WM_CHAR:
            return characterTyped(static_cast<wchar_t>(word));
        case WM_DROPFILES:
            filesDropped(reinterpret_cast<HDROP>(word));
            return true;
        default:
            return buttonChanged(message, word, toPoint(pointIn(parameter)));
        }
    }

    void paint() {
        // Painting comes before BeginPaint, so the areas it invalidates join this update instead
        // of causing another WM_PAINT.
        frame->paint();
        PAINTSTRUCT painting{};
        const HDC device = BeginPaint(getHandle(), &painting);
        // Even with no picture, BeginPaint and EndPaint must run: they validate the window, and
        // without them WM_PAINT would come again at once.
        if (const Bitmap* picture = frame ? frame->getPicture() : nullptr) {
            const int width = picture->getWidth();
            const int height = picture->getHeight();
            BITMAPINFO topDown{};
            // A negative height tells GDI that the first row in memory is the top one.
            topDown.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            SetDIBitsToDevice(device, 0, 0, width, height, 0, 0, 0, height, picture->row(0), &topDown, DIB_RGB_COLORS);
        }
        EndPaint(getHandle(), &painting);
    }

    void capture(bool on) {
        // The flag changes first, so the WM_CAPTURECHANGED sent by ReleaseCapture is not mistaken
        // for a loss.
        if (std::exchange(captured, on) == on || !getHandle())
            return;
        if (on)
            SetCapture(getHandle());
        else
            ReleaseCapture();
    }

    void watchForLeaving() {
        TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, getHandle(), 0};
        // A tracking request ends with its WM_MOUSELEAVE, so one is made at the first move of each
        // visit.
        if (!std::exchange(mouseInside, true))
            TrackMouseEvent(&request);
    }

    bool buttonChanged(UINT message, WPARAM word, Point position) {
        for (const ButtonMessages& entry : kButtons) {
            // The high word is 0 for the first three buttons and names the button for the other
            // two. For WM_XBUTTONDOWN with XBUTTON2, four entries are skipped and the fifth
            // matches.
            if (GET_XBUTTON_WPARAM(word) != entry.extraNumber)
                continue;
            const Buttons buttons = entry.button | (message == entry.doubleClick ? kDoubleClick : 0);
            if (message == entry.down || message == entry.doubleClick) {
                capture(true);
                frame->mouseDown({position, buttons | getModifiers()});
                return true;
            }
            if (message == entry.up) {
                // The capture lasts until the last button is up. With left and right down,
                // releasing left still finds MK_RBUTTON in the word and keeps it. Testing captured
                // avoids taking back a capture that was lost meanwhile.
                capture(grabbed || (captured && heldButtons(word) != 0));
                frame->mouseUp({position, buttons | getModifiers()});
                return true;
            }
        }
        return false;
    }

    bool wheelTurned(bool sideways, WPARAM word, POINT onScreen) {
        // Wheel messages carry screen coordinates, unlike the other mouse messages.
        ScreenToClient(getHandle(), &onScreen);
        // Fine wheels send parts of a notch: a delta of 60 gives 0.5.
        const double notches = static_cast<double>(GET_WHEEL_DELTA_WPARAM(word)) / WHEEL_DELTA;
        return frame->mouseWheel(
            {toPoint(onScreen), sideways ? Point{-notches, 0} : Point{0, notches}, getModifiers()});
    }

    bool keyPressed(WPARAM virtualKey) {
        const Buttons modifiers = getModifiers();
        for (const auto& [named, key] : kNamedKeys)
            if (named == virtualKey)
                return frame->keyDown({key, 0, modifiers});
        // Control together with Alt is the AltGr key, which types characters.
        const bool isShortcut = (modifiers & (kControl | kAlt)) == kControl && virtualKey >= 'A' && virtualKey <= 'Z';
        // Letter keys have the codes of capitals, so the C key becomes 'c'. Other characters are
        // left to WM_CHAR.
        return isShortcut && frame->keyDown({Key::Character, static_cast<char32_t>(virtualKey - 'A' + 'a'), modifiers});
    }

    bool characterTyped(wchar_t unit) {
        typed += unit;
        if (IS_HIGH_SURROGATE(unit))
            return true;
        // Takes the collected units and leaves typed empty. A character beyond U+FFFF, such as
        // U+1F600, came as D83D and then DE00, and is converted once both are there.
        const std::u32string characters = decodeUtf8(Fendrel::fromWide(std::exchange(typed, {})));
        // Control characters are refused: Return, Escape and Control with a letter were already
        // offered by keyPressed. Of the modifiers only Shift is passed on, as AltGr would look
        // like a shortcut.
        return unit >= L' ' && frame->keyDown({Key::Character, characters.back(), getModifiers() & kShift});
    }

    void filesDropped(HDROP drop) {
        DataPackage files;
        files.items = pathsOf(drop);
        POINT position{};
        DragQueryPoint(drop, &position);
        // Frees the drop handle, so paths and position have to be read before.
        DragFinish(drop);
        frame->drop(files, toPoint(position));
    }

    /// Spares each paint the cost of starting GDI+.
    GdiPlusUse gdiPlus;
    HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
    // Where the focus goes when the keyboard is no longer wanted; null if no window of this thread
    // had it.
    HWND formerFocus = nullptr;
    /// The first half of a character that comes in two messages.
    std::wstring typed;
    bool hasKeyboard = false;
    // True from the first move until WM_MOUSELEAVE, which is also how long the tracking request
    // lasts.
    bool mouseInside = false;
    bool captured = false;
    bool grabbed = false;
};

} // namespace
} // namespace Kit::Win32

// Null when the given parent is not an existing window or the child cannot be created.
Kit::Ref<Kit::Window> Kit::Window::createNative(void* nativeParent, Point size) {
    const auto window = make<Win32::FrameWindow>();
    return window->open(static_cast<HWND>(nativeParent), size) ? window : nullptr;
}
