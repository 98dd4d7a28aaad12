/*
 * Hosts the effect's own editor in a JUCE component. The watcher reports moves, peer changes and
 * visibility; these open or close the effect's editor and place its view, while a timer gives it
 * idle time and checks its size. Opening can run foreign message loops, so a close that comes in
 * meanwhile is only noted and carried out once the effect returns. Sizes from the effect are in
 * pixels and are converted before they reach the component.
 */
#include "bridge/editor/VSTPluginWindow.h"

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/VendorCodes.h"

namespace juce {
namespace {

using Size = VSTPluginWindow::Size;

constexpr Size kSizeWithoutEditor(300, 150);
constexpr int kMinExtent = 32;
constexpr int kTicksPerSizeCheck = 10;

// Shared by all windows: an idle call that runs a message loop could otherwise start another one,
// here or in another editor.
bool insideEditorIdle = false;

int largestDifference(Size a, Size b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

bool isPlausibleExtent(int pixels) {
    return pixels > 50 && pixels < 2000;
}

/// Uneven, so that several editors do not all idle in the same instant.
int chooseIdleIntervalMs() {
    // Gives 18 to 22 ms, so the size check at each tenth tick comes about every 0.2 seconds.
    return 18 + Random::getSystemRandom().nextInt(5);
}

} // namespace

/// JUCE's watcher goes on using itself after it has told of a change, so it must outlive a window deleted from there.
class VSTPluginWindow::Watcher final : public ComponentMovementWatcher, public std::enable_shared_from_this<Watcher> {
public:
    explicit Watcher(VSTPluginWindow& window) : ComponentMovementWatcher(&window), owner(&window) {}

    void componentParentHierarchyChanged(Component& component) override {
        // The base call may end in the deletion of the window, which drops its reference to this
        // watcher. This one holds until the base call has returned.
        const std::shared_ptr<Watcher> self = shared_from_this();
        ComponentMovementWatcher::componentParentHierarchyChanged(component);
    }
    void componentMovedOrResized(Component& component, bool wasMoved, bool wasResized) override {
        const std::shared_ptr<Watcher> self = shared_from_this();
        ComponentMovementWatcher::componentMovedOrResized(component, wasMoved, wasResized);
    }
    void componentVisibilityChanged(Component& component) override {
        const std::shared_ptr<Watcher> self = shared_from_this();
        ComponentMovementWatcher::componentVisibilityChanged(component);
    }

    /// The window is going.
    void detach() { owner = nullptr; }

private:
    void componentMovedOrResized(bool, bool) override {
        if (owner != nullptr)
            owner->placeView();
    }
    void componentPeerChanged() override {
        if (owner != nullptr)
            owner->componentPeerChanged();
    }
    void componentVisibilityChanged() override {
        if (owner != nullptr)
            owner->componentVisibilityChanged();
    }

    VSTPluginWindow* owner;
};

VSTPluginWindow::VSTPluginWindow(AudioProcessor& owner, std::shared_ptr<const Bridge::HostedEffect> hosted)
    : AudioProcessorEditor(owner), sharedEffect(std::move(hosted)), effect(*sharedEffect),
      scaleNotifier(this, [window = SafePointer(this)](float newScale) {
          // The new scale is applied in a later message, and the window may be gone by then.
          MessageManager::callAsync([window, newScale] {
              if (window != nullptr)
                  window->setNativeScale(newScale);
          });
      }) {
    watcher = std::make_shared<Watcher>(*this);
    resizeToEffectSize(askEditorSize().value_or(Size(1, 1)));
    setOpaque(true);
    setVisible(true);
    addAndMakeVisible(view);
}

VSTPluginWindow::~VSTPluginWindow() {
    // From here on the watcher no longer calls into this window, whatever closing the editor sets
    // off.
    watcher->detach();
    closeEffectEditor();
    processor.editorBeingDeleted(this);
}

// False means that this window was deleted meanwhile, so the caller must not touch a member any
// more. True does not promise an open editor: it may have been closed again or have no window.
bool VSTPluginWindow::openEffectEditor() {
    // A call from within the opening only notes that the editor is wanted, and returns.
    if (isOpening)
        isOpen = true;
    if (isOpen)
        return true;
    Logger::writeToLog("Opening VST UI: " + processor.getName());
    isOpen = true;
    isDpiAware = effect.canDo("supportsViewDpiScaling");
    sendScale();
    askEditorSize();

    // As it opens, the effect may run scripts, boxes and message loops, and from there the host may hide this window
    // or delete it, and the processor too. The effect hears of that once it has opened, and before it is closed.
    const Bridge::EffectCallScope scope;
    const SafePointer self(this);
    // This copy keeps the effect alive if the window, with its own reference, is deleted during
    // the call.
    const std::shared_ptr<const Bridge::HostedEffect> hosted = sharedEffect;
    isOpening = true;
    wasClosedWhileOpening = false;
    hosted->dispatchToEffect(effEditOpen, 0, 0, view.prepareParentWindow());
    // The destructor found the opening under way and only noted the close, so the effect is closed
    // here.
    if (self == nullptr) {
        hosted->dispatchToEffect(effEditClose);
        return false;
    }
    isOpening = false;
    if (wasClosedWhileOpening) {
        // Opened again meanwhile, perhaps on another peer: that opening comes now.
        const bool isWantedAgain = isOpen;
        // Set so that `closeEffectEditor()` does not return early. After a hide and a show during
        // the opening, the editor is closed here and then opened afresh.
        isOpen = true;
        closeEffectEditor();
        return !isWantedAgain || openEffectEditor();
    }

    const std::optional<Size> reported = askEditorSize();
    effect.dispatchToEffect(effGetProgram);
    // An answer of 0 counts as wanting the keys, and they are then not forwarded.
    effectWantsKeys = effect.dispatchToEffect(effKeysRequired) == 0;

    const std::optional<Size> actual = view.getChildSize();
    // Without a child window there is nothing to show, so the editor is closed and the component
    // takes a fixed size.
    if (!actual) {
        closeEffectEditor();
        setSize(kSizeWithoutEditor.x, kSizeWithoutEditor.y);
        return true;
    }
    view.setForwardsKeys(!effectWantsKeys);

    const Size size = reconcileChildSize(*actual, reported);
    resizeToEffectSize({std::max(size.x, kMinExtent), std::max(size.y, kMinExtent)});
    if (!isDpiAware)
        checkEditorSize();
    startTimer(chooseIdleIntervalMs());
    repaint();
    return true;
}

void VSTPluginWindow::closeEffectEditor() {
    if (!isOpen)
        return;
    if (isOpening) {
        isOpen = false;
        wasClosedWhileOpening = true;
        return;
    }
    Logger::writeToLog("Closing VST UI: " + processor.getName());
    isOpen = false;
    // First, so that the effect's window gets its last messages itself.
    view.setForwardsKeys(false);
    effect.dispatchToEffect(effEditClose);
    stopTimer();
}

// Chooses between the child's real size and the one that the effect reports. 800x600 against a
// reported 1000x700 differs by 200 and stays. 1600x1200 against 800x600 differs by 800, so the
// child is set to the reported size, provided that this is plausible or the child has no width or
// height.
Size VSTPluginWindow::reconcileChildSize(Size actual, std::optional<Size> reported) {
    constexpr int kTolerance = 350;
    if (!reported || largestDifference(actual, *reported) <= kTolerance)
        return actual;
    const bool isCollapsed = (actual.x == 0 && reported->x > 0) || (actual.y == 0 && reported->y > 0);
    if (!isCollapsed && !(isPlausibleExtent(reported->x) && isPlausibleExtent(reported->y)))
        return actual;

    view.setChildSize(*reported);
    // Asked again, as the child may not have taken the size. `checkEditorSize()` then leaves the
    // size alone.
    childRefusedSize = view.getChildSize() != reported;
    return *reported;
}

void VSTPluginWindow::checkEditorSize() {
    constexpr int kTolerance = 5;
    const std::optional<Size> reported = askEditorSize();
    if (!reported || childRefusedSize ||
        largestDifference(toComponentSize(*reported), {getWidth(), getHeight()}) <= kTolerance)
        return;
    resizeToEffectSize(*reported);
    placeView();
}

std::optional<Size> VSTPluginWindow::askEditorSize() const {
    ERect* area = nullptr;
    effect.dispatchToEffect(effEditGetRect, 0, 0, &area);
    if (area == nullptr)
        return std::nullopt;
    return Size(area->right - area->left, area->bottom - area->top);
}

// With a desktop factor of 1 and a native scale of 1.5, 900x600 pixels become 600x400.
Size VSTPluginWindow::toComponentSize(Size pixels) const {
    const auto onDesktop = Rectangle(pixels.x, pixels.y).toFloat() / (getDesktopScaleFactor() * nativeScale);
    const auto local = getLocalArea(nullptr, onDesktop);
    return {roundToInt(local.getWidth()), roundToInt(local.getHeight())};
}

void VSTPluginWindow::resizeToEffectSize(Size pixels) {
    const Size size = toComponentSize(pixels);
    setSize(size.x, size.y);
}

void VSTPluginWindow::setScaleFactor(float newScale) {
    scale = newScale;
    sendScale();
    checkEditorSize();
}

void VSTPluginWindow::setNativeScale(float newScale) {
    nativeScale = newScale;
    sendScale();
    checkEditorSize();
    // The native scale also enters the conversion of sizes, so the view is placed again even if
    // the size stays.
    placeView();
}

void VSTPluginWindow::sendScale() const {
    // `isDpiAware` is found out during opening, which then sends the scale itself.
    if (isDpiAware)
        effect.dispatchToEffect(effVendorSpecific, kScaleRequest, kScaleValue, nullptr, scale * nativeScale);
}

void VSTPluginWindow::placeView() {
    if (isPlacingView)
        return;
    // Placing the view can lead back here through the watcher, and the inner call then returns at
    // once.
    const ScopedValueSetter guard(isPlacingView, true);
    view.setBounds(getLocalBounds());
    view.updateNativeBounds();
}

void VSTPluginWindow::componentPeerChanged() {
    // The effect's window was opened inside the old peer, so it is closed and opened again in the
    // new one, if there is one.
    closeEffectEditor();
    if (getPeer() == nullptr || !openEffectEditor())
        return;
    placeView();
}

void VSTPluginWindow::componentVisibilityChanged() {
    if (isShowing()) {
        if (!openEffectEditor())
            return;
    } else {
        closeEffectEditor();
    }
    sendScale();
    placeView();
}

void VSTPluginWindow::timerCallback() {
    if (!isShowing())
        return;
    if (--ticksUntilSizeCheck < 1) {
        ticksUntilSizeCheck = kTicksPerSizeCheck;
        if (!isDpiAware)
            checkEditorSize();
    }
    if (insideEditorIdle)
        return;
    // The flag belongs to no window, so resetting it does not depend on this one.
    const ScopedValueSetter guard(insideEditorIdle, true);
    view.idle([this] { effect.dispatchToEffect(effEditIdle); });
}

} // namespace juce
