// The root of a tree of views: keeps their picture, and hands them the input of its window. GUI thread only.
#pragma once

#include "platform/kit/system/FileDialog.h"
#include "platform/kit/views/Container.h"
#include "platform/kit/views/DirtyRegion.h"

#include <memory>

namespace Fendrel {
class GuiTimer;
}

namespace Kit {

class Menu;
class MenuSession;
class Window;

/// Hears the outermost edit brackets of all controls, by tag.
class FrameListener {
public:
    virtual ~FrameListener() = default;

    virtual void beginEdit(int tag) = 0;
    virtual void endEdit(int tag) = 0;
};

/// Hears the mouse enter and leave any view of a frame.
class MouseObserver {
public:
    virtual ~MouseObserver() = default;

    virtual void mouseEntered(View& view) = 0;
    virtual void mouseExited(View& view) = 0;
};

class Frame : public Container {
public:
    explicit Frame(Point size);
    ~Frame() override;

    /// Opens inside a window of the system (an HWND, or the number of an X11 window) and attaches the views. From then
    /// on the GUI timer drives `idle`. False without a display or with a bad parent.
    bool openInside(void* nativeParent);
    /// Opens in a window that the caller drives.
    bool open(Ref<Window> newWindow);
    /// Ends a running menu and press, removes every view and closes the window. May be called from any handler.
    void close();

    /// Takes in the window's pending input, then paints.
    void idle();
    /// Draws the dirty rectangles into the picture, and shows them.
    void paint();
    /// Null while closed.
    const Bitmap* getPicture() const { return picture.get(); }

    /// Calls `setSize`. An override may put that off until the host agrees.
    void setBounds(const Rect& newBounds) override;
    /// Resizes the frame and its window at once.
    void setSize(Point size);
    /// Fits the host's windows around a frame of that size, for a host that does not do so itself.
    void resizeParentWindow(Point size);

    void setListener(FrameListener* newListener) { listener = newListener; }
    void beginEdit(int tag);
    void endEdit(int tag);

    /// Adds a view that takes all input, or removes it when given null. Refuses a second one.
    virtual bool setModalView(Ref<View> view);
    View* getModalView() const { return modalView; }

    /// The view that gets the keys. While there is none, the keyboard stays with the host.
    void setFocusView(View* view);
    View* getFocusView() const { return focusView; }

    void addMouseObserver(MouseObserver& observer);
    void removeMouseObserver(MouseObserver& observer);
    /// Anything but the default overrides the cursors of the views.
    void setCursor(Cursor cursor);
    Point getMousePosition() const { return mouse.position; }
    /// The modifier keys that are down now, and the button of a press in progress.
    Buttons getButtons() const;
    /// Ends a press in progress as if its button had been released.
    void releaseMouse();

    /// Shows a pop-up menu and waits for the tag of the chosen item. The frame may have been closed on return.
    std::optional<int> runMenu(const Menu& menu, Point position);
    /// Shows the system's file dialog and waits for the chosen paths, none when cancelled. Throws std::runtime_error
    /// when the dialog cannot be shown.
    std::vector<std::string> runFileDialog(const FileDialog& dialog);
    std::string getClipboardText() const;
    void setClipboardText(const std::string& text);

    // Input, from the window or from anyone who stands in for it.
    void mouseDown(const MouseEvent& event);
    void mouseMoved(const MouseEvent& event);
    void mouseUp(const MouseEvent& event);
    void mouseLeft();
    bool mouseWheel(const WheelEvent& event);
    bool keyDown(const KeyEvent& event);
    void keyboardLost();
    /// Offers a drop from outside to the views under it, outermost first, until one takes it.
    bool drop(const DataPackage& package, Point position);

protected:
    /// For an override of `setModalView`: directs all input to a child, or lifts that when given null.
    void markModal(View* view) { modalView = view; }
    /// Tells the hovered views that the mouse left, and focuses the first view in `view` that wants it, or none.
    void enterModal(View& view);
    /// Works out again which views are under the mouse.
    void refreshHover();

    bool letsMouseReach(const View& child) const override;

private:
    friend class View;

    void addDirtyRect(const Rect& rect);
    void setIdleWanted(View& view, bool wanted);
    void sendIdle();
    void forget(View& view);
    void setHovered(const std::vector<Ref<View>>& views);
    void reportHover(View& view, bool entered);
    void showCursor();
    void claimKeyboard();

    Ref<Window> window;
    std::unique_ptr<Bitmap> picture;
    DirtyRegion dirty;
    bool painting = false;
    std::unique_ptr<Fendrel::GuiTimer> windowTimer;
    std::unique_ptr<Fendrel::GuiTimer> idleTimer;
    std::vector<View*> idleViews;

    FrameListener* listener = nullptr;
    std::vector<MouseObserver*> observers;
    std::vector<Ref<View>> hovered;
    View* modalView = nullptr;
    View* focusView = nullptr;
    MenuSession* menuSession = nullptr;

    MouseEvent mouse;
    bool mouseInside = false;
    Buttons pressButton = 0;
    Cursor forcedCursor = Cursor::Default;
};

} // namespace Kit
