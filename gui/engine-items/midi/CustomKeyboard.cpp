/*
 * Links an on-screen piano to the engine in both directions. A pressed key sends its note through
 * the parent keyboard to the event hub, and state changes coming back from the hub set which keys
 * look held. Those changes are compared with the last known set of notes, so that released notes
 * are cleared before held ones are set. Scripts can be told of both.
 */
#include "gui/engine-items/midi/CustomKeyboard.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/items/CustomButton.h"

namespace Mvn {

using namespace Fendrel;

namespace {

// With 88 keys from note 21, the default range ends at note 108.
constexpr int kLowestPianoNote = 21;
constexpr int kNumPianoKeys = 88;
constexpr std::uint8_t kKeyVelocity = 100;

/// Its tag is its note. Pressed with Shift, it stays down until it is played again without.
class MidiKey : public BitmapKickButton {
public:
    using BitmapKickButton::BitmapKickButton;

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override {
        // The latch is decided before the base class handles the press. A press with Shift sets
        // it, and the next one without Shift clears it, so that this press can end the note again.
        if (event.isOnly(Kit::kLeftButton))
            latched = event.has(Kit::kShift);
        return BitmapKickButton::onMouseDown(event);
    }

    void setState(int state) override {
        const bool down = state != 0;
        // Leaving here keeps the frame and the value as pressed and sends no note end, so the note
        // goes on sounding.
        if (!down && latched)
            return;
        setFrame(state);
        storeValue(down ? 1.0f : 0.0f);
        // The parent is looked up on each change; a key outside a CustomKeyboard changes its look
        // but plays nothing.
        if (const auto* const keyboard = dynamic_cast<const CustomKeyboard*>(getParent()))
            keyboard->sendNote(getTag(), down ? kKeyVelocity : 0);
    }

    // The host would take the note for the number of a parameter.
    void beginEdit() override {}
    void endEdit() override {}

private:
    bool latched = false;
};

using CustomMidiKey = GenericCustomButton<MidiKey>;

} // namespace

// The key range and the spacings are first read from the class's general skin, and init reads them
// again from the item's own skin, there as scaled sizes.
CustomKeyboard::CustomKeyboard() : CustomMvnItem(kLowestPianoNote, kNumPianoKeys) {
    const SkinClass skin(CustomClassName);
    readKeyRange(skin);
    blackKeysOffset = skin.get("blackKeysOffset", 0);
    whiteKeysSpacing = skin.get("whiteKeysSpacing", 0);
    setBounds(skin.getBounds());
}

void CustomKeyboard::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomMvnItem::init(description, ui);
    const SkinClass skin = getSkin();
    readKeyRange(skin);
    blackKeysOffset = skin.getScaledInt("blackKeysOffset", 0);
    whiteKeysSpacing = skin.getScaledInt("whiteKeysSpacing", 0);
    setBounds(getBounds().movedTo(skin.get("position", Kit::Point{})));
}

void CustomKeyboard::readKeyRange(const SkinClass& skin) {
    setKeyRange(skin.get("firstNote", kLowestPianoNote), skin.get("numKeys", kNumPianoKeys));
}

// A keyboard named "Keys" gives its white keys the name "Keys.whiteKey". The tag must hold the
// note, because setState sends the tag.
Kit::Ref<Kit::Control> CustomKeyboard::createKey(int note, const char* classSuffix) {
    const auto key = Kit::make<CustomMidiKey>();
    key->setName(getName() + classSuffix);
    registerView(key.get());
    key->setTag(note);
    return key;
}

void CustomKeyboard::subscribeTo(PluginEvents& hub) {
    subscriptions.subscribe(hub.keyboardStateChanged, [this](const MidiKeyboardState* state) { showState(*state); });
}

void CustomKeyboard::showState(const MidiKeyboardState& state) {
    // Each note is read once, because the audio thread goes on playing.
    std::bitset<kNumNotes> held;
    for (int note = 0; note < kNumNotes; ++note)
        held[note] = state.isHeld(note);
    // heldNotes is replaced before any script runs, so a nested change compares with the new
    // state. If 60 and 64 were held and now 64 and 67 are, only 60 is released.
    const auto released = std::exchange(heldNotes, held) & ~held;

    // The script events below may drop the last other reference to this keyboard while the loops
    // still run.
    const auto self = keepAlive();
    for (int note = 0; note < kNumNotes; ++note) {
        if (released[note])
            setKeyValue(note, false);
    }
    for (int note = 0; note < kNumNotes; ++note) {
        // Takes in notes that were held before as well, so in the example 64 is set again along
        // with 67, and a listening script hears of it again.
        if (held[note])
            setKeyValue(note, true);
    }
}

void CustomKeyboard::setKeyValue(int note, bool down) {
    // The key is updated first, so a script handler already finds it in its new state.
    MidiKeyboardBase::setKeyValue(note, down);
    if (notifyNotes)
        callScriptEvent(down ? "whenNoteOn" : "whenNoteOff", {note});
}

// Without an event hub the note is dropped silently.
void CustomKeyboard::sendNote(int note, std::uint8_t velocity) const {
    if (PluginEvents* const hub = getPluginEvents())
        hub->noteFromUi.fire(static_cast<std::uint8_t>(note), velocity, PluginEvents::kDefaultMidiChannel, true);
}

std::string CustomKeyboard::findPadByNote(int note) const {
    std::string uid;
    // The range check comes before the narrowing cast, as 0 to 127 fits a char whether or not it
    // is signed. The uid is filled in by whoever answers the event, and stays empty if nobody
    // does.
    if (PluginEvents* const hub = getPluginEvents(); hub != nullptr && note >= 0 && note < kNumNotes)
        hub->findPadByNote.fire(static_cast<char>(note), uid);
    return uid;
}

void bindKeyboardScriptClass(mvnbind::Context& context) {
    bindItemClass<CustomKeyboard>(context, "Keyboard")
        .method("findPadByNote", &CustomKeyboard::findPadByNote)
        .field("notifyNotes", &CustomKeyboard::notifyNotes);
}

} // namespace Mvn
