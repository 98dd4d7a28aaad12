// The script class "Keyboard". GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/controls/MidiKeyboardBase.h"

#include <bitset>

namespace Fendrel {
class MidiKeyboardState;
}

namespace Mvn {

/// Plays notes into the engine, and lights those that the instrument holds, whoever played them. The skin classes of
/// its keys are its own followed by ".whiteKey" and ".blackKey".
class CustomKeyboard : public CustomMvnItem<Fendrel::CustomPanelItemView<Fendrel::MidiKeyboardBase>> {
public:
    CustomKeyboard();

    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override;

    /// Velocity 0 ends the note.
    void sendNote(int note, std::uint8_t velocity) const;
    /// The uid of the pad player that answers to the note, or empty.
    std::string findPadByNote(int note) const;
    void setKeyValue(int note, bool down) override;

    /// Whether the script hears of every note that is shown as held or released, with or without a key.
    bool notifyNotes = false;

protected:
    void subscribeTo(PluginEvents& hub) override;
    Kit::Ref<Kit::Control> createWhiteKey(int note) override { return createKey(note, ".whiteKey"); }
    Kit::Ref<Kit::Control> createBlackKey(int note) override { return createKey(note, ".blackKey"); }

private:
    static constexpr int kNumNotes = 128;

    void readKeyRange(const Fendrel::SkinClass& skin);
    Kit::Ref<Kit::Control> createKey(int note, const char* classSuffix);
    void showState(const Fendrel::MidiKeyboardState& state);

    std::bitset<kNumNotes> heldNotes;
};

void bindKeyboardScriptClass(mvnbind::Context& context);

} // namespace Mvn
