/*
 * Routes a window's input into a tree of views, and draws their dirty rectangles into one picture
 * that the window shows. While a menu runs, it takes the mouse and the keys; otherwise keys go to
 * the focused view and its parents, and the mouse goes to the views under it. Hover, focus and the
 * press in progress are shared by these paths, and a press freezes hover until its release.
 * Handlers may change all of this or close the frame in the middle of a call, hence the copied
 * lists, the local references and the checks repeated after calls.
 */
#include "platform/kit/views/Frame.h"

#include "platform/kit/controls/MenuSession.h"
#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/system/Window.h"
#include "platform/os/GuiTimer.h"
#include "platform/os/Messages.h"

#include <ranges>

// Whatever calls into views first takes a reference to the frame: a handler may close it and drop the last one.

namespace Kit {
namespace {

constexpr int kWindowPeriodMs = 16;
constexpr int kIdlePeriodMs = 100;
constexpr double kMaxSide = 8192;

/// Runs a function when its scope ends, in whichever way.
template <typename Function>
struct Finally {
    Function function;
    ~Finally() { function(); }
};
template <typename Function>
Finally(Function) -> Finally<Function>;

// Each side is clamped to 1..`kMaxSide`: 0 by 9000 gives 1 by 8192, so the picture has at least
// one pixel.
Rect windowRect(Point size) {
    const auto side = [](double length) { return std::clamp<double>(toPixel(length), 1, kMaxSide); };
    return Rect::ofSize({side(size.x), side(size.y)});
}

// Searches depth first and asks children before their container. An invisible view hides
// everything below it from the search.
View* findFocusable(View& view) {
    if (!view.isVisible())
        return nullptr;
    if (const Container* container = view.asContainer())
        for (const Ref<View>& child : container->getChildren())
            if (View* found = findFocusable(*child))
                return found;
    return view.wantsFocus() ? &view : nullptr;
}

template <typename List, typename Item>
bool holds(const List& list, const Item& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

Frame::Frame(Point size) : Container(windowRect(size)) {}

Frame::~Frame() {
    close();
}

bool Frame::openInside(void* nativeParent) {
    const Ref<Frame> self(this);
    if (window || !nativeParent || !open(Window::createInside(nativeParent, getBounds().size())))
        return false;
    windowTimer = std::make_unique<Fendrel::GuiTimer>(kWindowPeriodMs, [this] { idle(); });
    return true;
}

bool Frame::open(Ref<Window> newWindow) {
    if (window || !newWindow)
        return false;
    const Ref<Frame> self(this);
    window = std::move(newWindow);
    window->setFrame(this);
    // The frame is the root and has no parent, so `View::attached` keeps this pointer, and
    // children copy it from their parents. It must be set before `invalidate`, which does nothing
    // without a frame.
    frame = this;
    invalidate();
    attached();
    // Attaching runs code of the views, which may have closed the frame again.
    return isAttached();
}

void Frame::close() {
    if (!window)
        return;
    const Ref<Frame> self(this);
    // The pointer is cleared first, because `mouseUp` would otherwise hand the release below to
    // the menu instead of the pressed view.
    if (MenuSession* session = std::exchange(menuSession, nullptr))
        session->dismiss();
    // The release, the loss of focus and the end of hover are reported while the views are still
    // attached; removal comes after.
    releaseMouse();
    setFocusView(nullptr);
    mouseLeft();
    removeAll();
    removed();

    windowTimer.reset();
    idleTimer.reset();
    // With `window` emptied before the calls, a nested `close` returns at its first check.
    if (const Ref<Window> closing = std::exchange(window, nullptr)) {
        closing->setFrame(nullptr);
        closing->close();
    }
    // A view may close the frame from its `draw`, while `paint` still has a context on this
    // picture.
    if (!painting)
        picture.reset();
}

void Frame::idle() {
    const Ref<Frame> self(this);
    // Events may close the frame, which lets go of its own reference to the window.
    if (const Ref<Window> source = window)
        source->processEvents();
    paint();
}

void Frame::addDirtyRect(const Rect& rect) {
    // Rounding outward redraws partly covered pixels whole. What lies outside the frame becomes
    // empty, and the region ignores it.
    dirty.add(rect.roundedOutward().intersected(getBounds()));
}

void Frame::paint() {
    if (!window || painting)
        return;
    const Ref<Frame> self(this);
    painting = true;
    const Finally done{[this] { painting = false; }};

    if (!picture || picture->getBounds() != getBounds()) {
        picture = Bitmap::create(getBounds().size());
        addDirtyRect(getBounds());
    }
    // Taken before drawing, so that an `invalidate` from within a `draw` waits for the next paint
    // instead of being lost.
    const std::vector<Rect> rects = dirty.take();
    if (rects.empty())
        return;

    DrawContext context(*picture);
    for (const Rect& rect : rects) {
        const DrawContext::Scope scope(context);
        context.clipTo(rect);
        context.fillRect(rect, kBlack);
        // The whole tree is drawn for each rectangle, under its clip. The menu follows, so that it
        // lies on top.
        draw(context);
        if (menuSession)
            menuSession->draw(context);
    }
    // Drawing may have closed the frame.
    if (window)
        window->present(*picture, rects);
}

void Frame::setBounds(const Rect& newBounds) {
    setSize(newBounds.size());
}

void Frame::setSize(Point size) {
    const Rect rect = windowRect(size);
    if (rect == getBounds())
        return;
    const Ref<Frame> self(this);
    if (window)
        window->setSize(rect.size());
    Container::setBounds(rect);
}

void Frame::resizeParentWindow(Point size) {
    if (window)
        window->resizeParent(windowRect(size).size());
}

void Frame::beginEdit(int tag) {
    if (listener)
        listener->beginEdit(tag);
}

void Frame::endEdit(int tag) {
    if (listener)
        listener->endEdit(tag);
}

void Frame::setIdleWanted(View& view, bool wanted) {
    // Erasing first keeps a single entry for a view that asks twice.
    std::erase(idleViews, &view);
    if (!wanted)
        return;
    idleViews.push_back(&view);
    if (!idleTimer)
        idleTimer = std::make_unique<Fendrel::GuiTimer>(kIdlePeriodMs, [this] { sendIdle(); });
}

void Frame::sendIdle() {
    const Ref<Frame> self(this);
    // The copy holds references, since an `onIdle` may remove views and change the list. Views
    // that were detached or lost interest meanwhile are skipped.
    for (const Ref<View>& view : std::vector<Ref<View>>(idleViews.begin(), idleViews.end()))
        if (view->frame == this && view->wantsIdle())
            view->onIdle();
}

// Runs from `View::removed`, when the view's frame pointer is already null. The idle, modal and
// focus entries are plain pointers and would dangle if they stayed.
void Frame::forget(View& view) {
    std::erase(idleViews, &view);
    if (modalView == &view)
        modalView = nullptr;
    if (focusView == &view)
        setFocusView(nullptr);
    // Erased before the report, so the view hears of its exit once.
    if (std::erase(hovered, &view) > 0)
        reportHover(view, false);
}

// The copy in `view` keeps the view alive while attaching it runs scripts, which may remove it again.
bool Frame::setModalView(Ref<View> view) { // NOLINT(performance-unnecessary-value-param)
    const Ref<Frame> self(this);
    if (!view) {
        if (View* former = std::exchange(modalView, nullptr))
            removeView(*former);
        refreshHover();
        return true;
    }
    if (modalView || view->getParent())
        return false;
    // Marked before it is added, so that code run by attaching already finds the modal view in
    // place. A failed add lifts the mark.
    markModal(view.get());
    if (!addView(view)) {
        markModal(nullptr);
        return false;
    }
    enterModal(*view);
    return true;
}

void Frame::enterModal(View& view) {
    setHovered({});
    // If nothing inside wants the focus, this clears it, and keys no longer reach a view behind
    // the modal one.
    setFocusView(findFocusable(view));
}

bool Frame::letsMouseReach(const View& child) const {
    // A text editor that belongs to a modal panel floats over it, as a child of the frame.
    return !modalView || &child == modalView || &child == focusView;
}

void Frame::setFocusView(View* view) {
    if (view == focusView || (view && view->frame != this))
        return;
    const Ref<Frame> self(this);
    const Ref<View> gaining(view);
    // `focusView` changes before the handler runs, so the handler sees the new state and may
    // itself move the focus.
    if (const Ref<View> losing = std::exchange(focusView, view))
        losing->onFocusLost();
    // If `onFocusLost` moved the focus elsewhere, the nested call has told the right view, and
    // this one is passed over.
    if (gaining && focusView == view)
        gaining->onFocusGained();
    claimKeyboard();
}

void Frame::claimKeyboard() {
    if (window)
        window->setKeyboardWanted(focusView || menuSession);
}

bool Frame::keyDown(const KeyEvent& event) {
    const Ref<Frame> self(this);
    if (menuSession) {
        menuSession->keyDown(event);
        return true;
    }
    // Keys climb from the focused view through its parents to the frame itself, until one takes
    // them.
    for (Ref<View> view = focusView; view; view = view->getParent())
        if (view->onKeyDown(event))
            return true;
    return false;
}

void Frame::keyboardLost() {
    if (menuSession)
        menuSession->dismiss();
    setFocusView(nullptr);
}

void Frame::addMouseObserver(MouseObserver& observer) {
    if (!holds(observers, &observer))
        observers.push_back(&observer);
}

void Frame::removeMouseObserver(MouseObserver& observer) {
    std::erase(observers, &observer);
}

void Frame::reportHover(View& view, bool entered) {
    entered ? view.onMouseEntered() : view.onMouseExited();
    // The copy allows observers to come and go during the calls; one that was removed by an
    // earlier one is not called.
    for (MouseObserver* observer : std::vector(observers))
        if (holds(observers, observer))
            entered ? observer->mouseEntered(view) : observer->mouseExited(view);
}

void Frame::setHovered(const std::vector<Ref<View>>& views) {
    // Exits run from the innermost view outward, entries the other way. From A, B, C to A, D: C
    // and B exit, D enters, and A hears nothing. The erase count skips a view whose exit a nested
    // call has already reported.
    for (const Ref<View>& view : std::vector(hovered.rbegin(), hovered.rend()))
        if (!holds(views, view) && std::erase(hovered, view) > 0)
            reportHover(*view, false);
    // Checked just before each entry, because an earlier handler may have detached the view or
    // hovered it already.
    for (const Ref<View>& view : views)
        if (view->frame == this && !holds(hovered, view)) {
            hovered.push_back(view);
            reportHover(*view, true);
        }
    showCursor();
}

void Frame::refreshHover() {
    if (pressButton)
        return;
    const Ref<Frame> self(this);
    const bool pointing = mouseInside && !menuSession && getBounds().contains(mouse.position);
    setHovered(pointing ? getViewsAt(mouse.position, Search::TakingMouse) : std::vector<Ref<View>>{});
}

void Frame::setCursor(Cursor cursor) {
    forcedCursor = cursor;
    showCursor();
}

void Frame::showCursor() {
    if (window)
        window->setCursor(forcedCursor != Cursor::Default || hovered.empty() ? forcedCursor
                                                                             : hovered.back()->getCursor());
}

Buttons Frame::getButtons() const {
    return pressButton | (window ? window->getModifiers() : 0);
}

void Frame::mouseDown(const MouseEvent& event) {
    const Ref<Frame> self(this);
    // The same button again means that its release went astray.
    if (event.has(pressButton))
        releaseMouse();
    if (pressButton)
        return;
    mouse = event;
    mouseInside = true;
    if (menuSession)
        return menuSession->mouseDown(event.position);

    // The focused view loses the focus before the press is handled, so its `onFocusLost` can
    // finish its work first.
    if (focusView && !focusView->getBounds().contains(focusView->fromFrame(event.position)))
        setFocusView(nullptr);
    // Must come before `pressButton` is set, since a press freezes hover.
    refreshHover();
    // Set before the handler runs, so that `getButtons` and `releaseMouse` know of the press
    // inside it.
    pressButton = event.buttons & kAnyButton;
    // `HandledOnce` ends the press here as `NotHandled` does, without an `onMouseUp`.
    if (onMouseDown(event) != MouseResult::Handled) {
        pressButton = 0;
    } else if (!pressButton) {
        // The handler ran a menu or a dialog, which took the release.
        pressButton = event.buttons & kAnyButton;
        // With the button put back, this sends `onMouseUp` now that `onMouseDown` has returned.
        releaseMouse();
    }
}

void Frame::mouseMoved(const MouseEvent& event) {
    const Ref<Frame> self(this);
    // A move without the pressed button means that the release was missed. It is made up before
    // `mouse` is overwritten, so it happens at the last known position. Without a press this does
    // nothing.
    if (!event.has(pressButton))
        releaseMouse();
    mouse = event;
    mouseInside = true;
    if (menuSession)
        return menuSession->mouseMoved(event.position);
    refreshHover();
    // After a press that no view kept, moves are held back until the button is up.
    if (pressButton || !event.has(kAnyButton))
        onMouseMoved(event);
}

void Frame::mouseUp(const MouseEvent& event) {
    const Ref<Frame> self(this);
    mouse = event;
    if (menuSession)
        return menuSession->mouseUp(event.position);
    // Without a press `pressButton` is 0 and matches nothing, so a stray release is not passed on.
    if (event.has(pressButton)) {
        // Cleared first, so that a handler which opens a menu does not cause a second release.
        pressButton = 0;
        onMouseUp(event);
    }
    refreshHover();
}

void Frame::releaseMouse() {
    // A left press with Shift held ends with 0x2 | 0x10 = 0x12.
    if (pressButton)
        mouseUp({mouse.position, pressButton | (mouse.buttons & kAnyModifier)});
}

void Frame::mouseLeft() {
    mouseInside = false;
    // During a press this changes nothing; the `mouseUp` that ends it refreshes hover, and the
    // exits are reported then.
    refreshHover();
}

bool Frame::mouseWheel(const WheelEvent& event) {
    const Ref<Frame> self(this);
    if (menuSession) {
        menuSession->mouseWheel(event);
        return true;
    }
    const auto views = getViewsAt(event.position, Search::TakingMouse);
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        if ((*view)->onMouseWheel({(*view)->fromFrame(event.position), event.notches, event.modifiers})) {
            // Scrolling may have put other views under a mouse that stands still.
            refreshHover();
            return true;
        }
    return false;
}

bool Frame::drop(const DataPackage& package, Point position) {
    const Ref<Frame> self(this);
    return !menuSession && std::ranges::any_of(getViewsAt(position, Search::TakingMouse), [&](const Ref<View>& view) {
        return view->onDrop(package, view->fromFrame(position));
    });
}

std::optional<int> Frame::runMenu(const Menu& menu, Point position) {
    const Ref<Frame> self(this);
    // The release may run a handler that closes the frame or opens a menu, so the window and
    // `menuSession` are read after it.
    releaseMouse();
    const Ref<Window> source = window;
    // Refused while painting, because the loop below depends on `paint`, which would return at
    // once.
    if (!source || menuSession || painting)
        return std::nullopt;

    MenuSession session(*this, menu, position);
    menuSession = &session;
    // Declared after `session` and so destroyed before it: `menuSession` does not outlive the
    // object it points to, even when an exception leaves the loop. It uses `source` because
    // `close` empties `window`.
    const Finally done{[&] {
        menuSession = nullptr;
        invalidate();
        source->setMouseGrabbed(false);
        claimKeyboard();
    }};
    setHovered({});
    source->setMouseGrabbed(true);
    claimKeyboard();
    while (session.isRunning()) {
        session.scrollTowardMouse();
        paint();
        // Input that arrives here comes back through the frame's own handlers, which pass it to
        // the session.
        if (!source->waitForEvents())
            break;
    }
    return session.getChoice();
}

std::vector<std::string> Frame::runFileDialog(const FileDialog& dialog) {
    const Ref<Frame> self(this);
    // The time that the user takes here is not that of a script which asked.
    const Fendrel::WaitForUser wait;
    releaseMouse();
    // This reference keeps the window if the frame is closed while the dialog is up.
    const Ref<Window> owner = window;
    return owner ? owner->runFileDialog(dialog) : std::vector<std::string>{};
}

std::string Frame::getClipboardText() const {
    return window ? window->getClipboardText() : std::string{};
}

void Frame::setClipboardText(const std::string& text) {
    if (window)
        window->setClipboardText(text);
}

} // namespace Kit
