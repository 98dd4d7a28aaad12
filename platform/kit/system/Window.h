// What a frame needs of the window that shows it. x11/ and win32/ implement it, and so do tests. GUI thread only.
#pragma once

#include "platform/kit/Ref.h"
#include "platform/kit/system/FileDialog.h"
#include "platform/kit/views/Input.h"

#include <span>

namespace Kit {

class Bitmap;
class Frame;

class Window : public Counted {
public:
    /// A child of a window of the system. Null without a display or with a bad parent.
    static Ref<Window> createInside(void* nativeParent, Point size);
    /// Has `factory` answer `createInside` in the system's place; null ends that. Returns the one before.
    using Factory = Ref<Window> (*)(void* nativeParent, Point size);
    static Factory interceptCreation(Factory factory);

    /// The frame that gets the input.
    void setFrame(Frame* newFrame) { frame = newFrame; }
    Frame* getFrame() const { return frame; }

    /// Takes the window off the screen. Calls that are running, and later ones, stay harmless.
    virtual void close() = 0;
    virtual void setSize(Point size) = 0;
    virtual void resizeParent(Point size) = 0;
    /// Shows parts of the frame's picture.
    virtual void present(const Bitmap& picture, std::span<const Rect> rects) = 0;

    /// Hands the frame the input that has arrived, without waiting.
    virtual void processEvents() = 0;
    /// One round of a menu's own event loop: waits a moment for input and hands it over. False when none can come.
    virtual bool waitForEvents() = 0;

    virtual void setCursor(Cursor cursor) = 0;
    /// Takes the keyboard from the host, or gives it back.
    virtual void setKeyboardWanted(bool wanted) = 0;
    /// While on, presses outside the window are reported too.
    virtual void setMouseGrabbed(bool grabbed) = 0;
    virtual Buttons getModifiers() = 0;

    virtual std::string getClipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::vector<std::string> runFileDialog(const FileDialog& dialog) = 0;

protected:
    Frame* frame = nullptr;

private:
    /// Defined by each system's folder.
    static Ref<Window> createNative(void* nativeParent, Point size);
};

/// The text on the system's clipboard as UTF-8, for a caller without a frame. Empty when there is none.
std::string readSystemClipboard();

} // namespace Kit
