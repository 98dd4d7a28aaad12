// Embeds the native window that the effect's editor becomes a child of. Sizes are in pixels. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Bridge {

class ViewComponent final : public juce::Component {
public:
    using Size = juce::Point<int>;

    ViewComponent();
    ~ViewComponent() override;

    /// The window to give to `effEditOpen`, or null when there is none to be had. Call it while there is a peer.
    void* prepareParentWindow();
    /// Moves that window to where this component is.
    void updateNativeBounds();

    /// Nothing when the effect has made no window.
    std::optional<Size> getChildSize() const;
    void setChildSize(Size size);
    /// While it is on, the keys that the effect's window gets go to the top-level window as well.
    void setForwardsKeys(bool shouldForward);
    /// Runs the effect's idle call as its window needs it.
    void idle(const std::function<void()>& idleEffect);

    void paint(juce::Graphics& graphics) override { graphics.fillAll(juce::Colours::black); }

private:
    class Inner;
    std::unique_ptr<Inner> inner;
};

} // namespace Bridge
