// The processor's editor: it opens the effect's own editor in a native window for as long as it is showing, and keeps
// that sized and idled. Message thread only.
#pragma once

#include "bridge/editor/ViewComponent.h"
#include "bridge/effect/HostedEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce {

class VSTPluginWindow final : public AudioProcessorEditor, private Timer {
public:
    using Size = Bridge::ViewComponent::Size;

    VSTPluginWindow(AudioProcessor& owner, std::shared_ptr<const Bridge::HostedEffect> hosted);
    ~VSTPluginWindow() override;

    void resizeToEffectSize(Size pixels);

    void setScaleFactor(float newScale) override;
    void paint(Graphics& graphics) override { graphics.fillAll(Colours::black); }
    void mouseDown(const MouseEvent&) override { toFront(true); }
    bool keyPressed(const KeyPress&) override { return effectWantsKeys; }
    bool keyStateChanged(bool) override { return effectWantsKeys; }

private:
    /// False when this window has been deleted meanwhile.
    [[nodiscard]] bool openEffectEditor();
    void closeEffectEditor();
    /// Gives the effect's window the size that the effect reports, if it is far from it. Returns the size to go by.
    Size reconcileChildSize(Size actual, std::optional<Size> reported);
    void checkEditorSize();
    std::optional<Size> askEditorSize() const;
    Size toComponentSize(Size pixels) const;
    void setNativeScale(float newScale);
    void sendScale() const;
    void placeView();

    class Watcher;
    void componentPeerChanged();
    void componentVisibilityChanged();
    void timerCallback() override;

    /// Shared, so that an editor deleted while its effect opens can still be closed.
    const std::shared_ptr<const Bridge::HostedEffect> sharedEffect;
    const Bridge::HostedEffect& effect;
    Bridge::ViewComponent view;
    float scale = 1.0f;
    float nativeScale = 1.0f;
    int ticksUntilSizeCheck = 0;
    bool isOpen = false;
    bool isOpening = false;
    bool wasClosedWhileOpening = false;
    bool isDpiAware = false;
    bool effectWantsKeys = false;
    bool childRefusedSize = false;
    bool isPlacingView = false;
    NativeScaleFactorNotifier scaleNotifier;
    /// Outlives this window while it tells of a change, so that the host may delete the window from there.
    std::shared_ptr<Watcher> watcher;
};

} // namespace juce
