// The script class "Pad". GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/items/CustomContainer.h"

namespace Fendrel {
class MidiKeyboardState;
}

namespace Mvn {

/// A panel that is active while its note is held or the mouse presses it, whichever changed last. It plays nothing
/// itself: that is left to its script.
class CustomPad : public CustomMvnItem<Fendrel::CustomContainer> {
public:
    /// The key, in the pad's skin class, of the bitmap that is faded in while the pad is active.
    void setActiveBackground(const char* key);
    const std::string& getActiveBackground() const { return activeBackground; }
    /// Whether the velocity of the note decides how far.
    void setUseAlphaVelocity(bool on);
    bool getUseAlphaVelocity() const { return useAlphaVelocity; }

    Fendrel::Variant getVariantName() const override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent&) override { return Kit::MouseResult::Handled; }
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

    /// A negative one stands for none.
    std::int8_t note = -1;
    /// The uid of the pad player whose learning the script is to hear of.
    std::string internalPad;

protected:
    void subscribeTo(PluginEvents& hub) override;
    void drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect& rect) override;

private:
    bool isActive() const { return level != 0; }
    void showState(const Fendrel::MidiKeyboardState& state);
    Kit::MouseResult followMouse(const Kit::MouseEvent& event, bool down);
    void setLevel(float newLevel, const char* event);

    /// The alpha of the active background.
    float level = 0;
    bool useAlphaVelocity = true;
    std::string activeBackground;
    const Kit::Bitmap* activeBitmap = nullptr;
};

void bindPadScriptClass(mvnbind::Context& context);

} // namespace Mvn
