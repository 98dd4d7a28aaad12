/*
 * Swaps the window factory so that a frame opened inside the driver gets an offscreen window,
 * whose requests end up in `desktop` and `presented`. The input methods build events and hand them
 * straight to the frame; `mouse` is shared between them, so that a move or release carries the
 * buttons of the press before it. Menus are served from waitForEvents, which runs one queued
 * action per call, so the actions must be queued before the event that opens the menu.
 */
#include "tests/support/kit/FrameDriver.h"

#include "platform/kit/graphics/Utf8.h"

#include <stdexcept>

namespace Testing {

using namespace Kit;

class FrameDriver::OffscreenWindow final : public Window {
public:
    static Ref<Window> create(void* nativeParent, Point size) {
        // The native parent is the driver itself, as handed out by getNativeParent; the cast is
        // valid for no other pointer.
        auto& driver = *static_cast<FrameDriver*>(nativeParent);
        driver.desktop.windowSize = size;
        return driver.window = make<OffscreenWindow>(driver);
    }

    explicit OffscreenWindow(FrameDriver& owner) : driver(owner) {}

    void close() override {}
    void setSize(Point size) override {
        driver.desktop.windowSize = size;
        driver.log("window", size);
    }
    void resizeParent(Point size) override {
        driver.desktop.parentSize = size;
        driver.log("parent", size);
    }
    void present(const Bitmap&, std::span<const Rect> rects) override {
        // Replaces the list, so after several presents only the rectangles of the last remain.
        driver.presented.assign(rects.begin(), rects.end());
    }
    void processEvents() override {}
    bool waitForEvents() override {
        if (driver.menuActions.empty())
            return false;
        // Taken off the queue before it runs: an action may itself open a menu, which would
        // otherwise find the same action in front.
        const auto action = std::move(driver.menuActions.front());
        driver.menuActions.pop_front();
        action();
        return true;
    }
    void setCursor(Cursor cursor) override { driver.desktop.cursor = cursor; }
    void setKeyboardWanted(bool wanted) override { driver.desktop.hasKeyboard = wanted; }
    void setMouseGrabbed(bool grabbed) override { driver.desktop.menuOpen = grabbed; }
    Buttons getModifiers() override { return driver.desktop.modifiers | (driver.mouse.buttons & kAnyModifier); }
    std::string getClipboardText() override { return driver.desktop.clipboard; }
    void setClipboardText(const std::string& text) override { driver.desktop.clipboard = text; }
    std::vector<std::string> runFileDialog(const FileDialog& dialog) override {
        return driver.desktop.fileDialog ? driver.desktop.fileDialog(dialog) : std::vector<std::string>{};
    }

private:
    FrameDriver& driver;
};

// Overlapping drivers must end in reverse order. If the first went first, the second would put the
// offscreen factory back and leave it there.
FrameDriver::FrameDriver() : formerFactory(Window::interceptCreation(OffscreenWindow::create)) {}

FrameDriver::FrameDriver(Point size) : FrameDriver() {
    ownFrame = make<Frame>(size);
    ownFrame->openInside(getNativeParent());
}

FrameDriver::~FrameDriver() {
    // The window refers to the driver, so the frame has to close while the driver's members still
    // exist.
    if (isOpen())
        frame().close();
    Window::interceptCreation(formerFactory);
}

void FrameDriver::log(std::string_view window, Point size) {
    // Fractions are cut off: 99.9 is logged as 99.
    const auto pixels = [](double length) { return std::to_string(static_cast<int>(length)); };
    desktop.resizes.push_back(std::string(window) + " " + pixels(size.x) + "x" + pixels(size.y));
}

Frame& FrameDriver::frame() {
    if (!isOpen())
        throw std::logic_error("no frame is open in the driver");
    return *window->getFrame();
}

std::vector<Rect> FrameDriver::paint() {
    presented.clear();
    frame().paint();
    return presented;
}

const Bitmap& FrameDriver::picture() {
    paint();
    return *frame().getPicture();
}

void FrameDriver::press(Point position, Buttons buttons) {
    moveTo(position);
    // The double-click flag belongs to this one event and must not show up in later moves or the
    // release.
    mouse.buttons = buttons & ~kDoubleClick;
    frame().mouseDown({position, buttons});
}

void FrameDriver::moveTo(Point position) {
    mouse.position = position;
    frame().mouseMoved(MouseEvent(mouse));
}

void FrameDriver::release() {
    // The press may have closed the frame; the buttons are then cleared without an event.
    if (isOpen())
        frame().mouseUp(MouseEvent(mouse));
    mouse.buttons = 0;
}

void FrameDriver::click(Point position, Buttons buttons) {
    press(position, buttons);
    release();
}

void FrameDriver::doubleClick(Point position) {
    click(position);
    click(position, kLeftButton | kDoubleClick);
}

void FrameDriver::drag(Point from, Point to, Buttons buttons) {
    press(from, buttons);
    moveTo(to);
    release();
}

bool FrameDriver::wheel(Point position, double notches) {
    moveTo(position);
    return frame().mouseWheel({position, {0, notches}, desktop.modifiers});
}

bool FrameDriver::key(Key key, Buttons modifiers) {
    return frame().keyDown({key, 0, modifiers});
}

void FrameDriver::type(std::string_view text, Buttons modifiers) {
    // One event per code point, not per byte: a letter of two UTF-8 bytes is one key.
    for (const char32_t character : decodeUtf8(text))
        frame().keyDown({Key::Character, character, modifiers});
}

bool FrameDriver::dropFiles(Point position, std::vector<std::string> paths) {
    DataPackage package;
    package.items = std::move(paths);
    return frame().drop(package, position);
}

void FrameDriver::chooseInMenu(std::vector<int> places) {
    inMenu([this, places = std::move(places)] {
        for (const int place : places) {
            // Home gives the steps a known start on each level. {1, 0} becomes Home, Down, Return,
            // then Home, Return in the submenu, all within one queued action.
            key(Key::Home);
            for (int step = 0; step < place; ++step)
                key(Key::Down);
            key(Key::Return);
        }
    });
}

} // namespace Testing
