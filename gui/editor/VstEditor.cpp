/*
 * Runs the plug-in's editor window for a VST host: it opens and closes the frame, passes keys and
 * wheel moves to it, and reports edits back to the plug-in. A null frame means that the editor is
 * closed. The current size lives in editorRect; a request for another size is only noted there,
 * and idle() later carries it out with the host. Calls to the host or the frame may come back in
 * and close the editor, so the frame is held by a local reference or tested again around them.
 */
#include "gui/editor/VstEditor.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/description/PluginDescription.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "engine/base/threads/UiThread.h"
#include "engine/host/shell/UiScaling.h"
#include "engine/host/shell/VstPlugin.h"
#include "gui/skin/GuiProperties.h"
#include "platform/os/Paths.h"

namespace Fendrel {
namespace {

constexpr std::string_view kWidthKey = "editorWidth";
constexpr std::string_view kHeightKey = "editorHeight";

// The host's Return and Enter keys both become Return.
constexpr std::pair<VstVirtualKey, Kit::Key> kVirtualKeys[] = {
    {kVstKeyBack, Kit::Key::Backspace}, {kVstKeyTab, Kit::Key::Tab},       {kVstKeyReturn, Kit::Key::Return},
    {kVstKeyEnter, Kit::Key::Return},   {kVstKeyEscape, Kit::Key::Escape}, {kVstKeyDelete, Kit::Key::Delete},
    {kVstKeyHome, Kit::Key::Home},      {kVstKeyEnd, Kit::Key::End},       {kVstKeyLeft, Kit::Key::Left},
    {kVstKeyRight, Kit::Key::Right},    {kVstKeyUp, Kit::Key::Up},         {kVstKeyDown, Kit::Key::Down},
};

std::optional<Kit::KeyEvent> toKeyEvent(const VstKeyCode& code) {
    constexpr std::int32_t kLastCharacter = 0x10FFFF;
    const Kit::Buttons modifiers = (code.modifier & kVstModifierShift ? Kit::kShift : 0) |
                                   (code.modifier & kVstModifierAlternate ? Kit::kAlt : 0) |
                                   (code.modifier & kVstModifierControl ? Kit::kControl : 0);
    // Named keys are looked up first, so a character that the host sends along with one is
    // ignored.
    for (const auto& [virtualKey, key] : kVirtualKeys)
        if (code.virt == virtualKey)
            return Kit::KeyEvent{key, 0, modifiers};

    // Space comes as a virtual key but is typed as a character. Codes below it, such as 0 for no
    // character, are no key event.
    std::int32_t character = code.virt == kVstKeySpace ? ' ' : code.character;
    if (character < ' ' || character > kLastCharacter)
        return std::nullopt;
    // Hosts pass the plain letter, whatever the modifiers.
    if (modifiers == Kit::kShift && character >= 'a' && character <= 'z')
        character += 'A' - 'a';
    return Kit::KeyEvent{Kit::Key::Character, static_cast<char32_t>(character), modifiers};
}

void relay(float value, float& last, mvnevents::Event<float>& event) {
    // The new value is stored before the event fires, so a handler that leads back here does not
    // fire it again.
    if (std::exchange(last, value) != value)
        event.fire(value);
}

} // namespace

VstEditor::VstEditor(VstPlugin& owner) : plugin(owner) {
    busySubscription = plugin.getLocalEvents().stateTransfer.subscribe([this](bool busy) { showBusy(busy); });

    const UiScaling scaling = getUiScaling();
    // The scaling has to be set before computeEditorRect(), which multiplies by it.
    GuiProperties::setScaling(scaling.factor, scaling.folder);
    if (const std::string folder = plugin.getContentPath("skin"); std::filesystem::exists(toPath(folder)))
        GuiProperties::setSkinFolder(folder);
    computeEditorRect();
}

VstEditor::~VstEditor() {
    callQuietly([this] { VstEditor::close(); });
}

bool VstEditor::getRect(ERect** rect) {
    *rect = &editorRect;
    // The host gets a pointer to the member, so the rectangle is valid only while the editor
    // lives.
    return true;
}

Kit::Ref<VstEditorFrame> VstEditor::createFrame(Kit::Point size) {
    return Kit::make<VstEditorFrame>(size);
}

bool VstEditor::open(void* window) {
    // A host that opens twice has moved on to the new window.
    if (frame) {
        // The state is saved first because close() puts the size back to the one in the
        // description.
        saveEditorState();
        close();
    }
    frame = createFrame(getSize());
    if (frame) {
        frame->setListener(this);
        frame->setSizeRequest([this](Kit::Point size) { requestSize(size); });
    }
    if (!frame || !frame->openInside(window)) {
        // A failed start takes the same way out as a normal close, so no listener or half-opened
        // frame stays behind.
        close();
        return false;
    }
    resume();
    return true;
}

void VstEditor::close() {
    suspend();
    // The member is emptied before anything else happens to the frame, so a nested close() returns
    // early and idle() leaves the frame alone. The local reference keeps it alive until the end.
    const Kit::Ref<VstEditorFrame> closing = std::exchange(frame, nullptr);
    if (!closing)
        return;
    // A running handler may keep the frame for a while, and the editor may be gone by then.
    const ScopeExit letGo([&] {
        closing->setListener(nullptr);
        closing->setSizeRequest({});
        resizePending = false;
        // The next getRect() then tells the host the initial size again, not the last one.
        computeEditorRect();
    });
    while (closing->hasModalViews())
        closing->setModalView(nullptr);
    closing->close();
}

void VstEditor::computeEditorRect() {
    const PluginDescription& description = *plugin.getPluginDescription();
    const auto scaled = [](int length) { return static_cast<float>(length) * GuiProperties::getScaling(); };
    // With a scaling of 1.5, a described width of 600 gives 900.
    setSize({scaled(description.getEditorWidth()), scaled(description.getEditorHeight())});
    minimumSize = {static_cast<double>(description.getEditorMinWidth()),
                   static_cast<double>(description.getEditorMinHeight())};
}

Kit::Point VstEditor::getSize() const {
    return {static_cast<double>(editorRect.right), static_cast<double>(editorRect.bottom)};
}

void VstEditor::setSize(Kit::Point size) {
    // The sides of an ERect have 16 bits, so a length is limited to 0 to 32767 before the cast.
    // Top and left stay 0, which lets getSize() read right and bottom as width and height.
    const auto side = [](double length) { return static_cast<std::int16_t>(Dsp::truncateTo(length, 0, INT16_MAX)); };
    editorRect = {.bottom = side(size.y), .right = side(size.x)};
}

void VstEditor::requestSize(Kit::Point size) {
    // Each side is raised on its own: with a minimum of 400 by 150, a request for 300 by 200 gives
    // 400 by 200. Several requests before the next idle() end in one resize to the last size.
    setSize({std::max(minimumSize.x, size.x), std::max(minimumSize.y, size.y)});
    resizePending = true;
}

void VstEditor::resize() {
    // The host may close the editor from inside any of its calls.
    const Kit::Ref<VstEditorFrame> resized = frame;
    // Copied because a close or a new request during the host's calls changes editorRect.
    const ERect wanted = editorRect;
    const Kit::Point size{static_cast<double>(wanted.right), static_cast<double>(wanted.bottom)};
    // Before the frame takes a new size, a host that sizes windows hears of it; for one that does not, its windows
    // are fitted around that size. Either way the host hears of the size again once the frame has it.
    if (resized->getBounds().size() != size) {
        // In VST, 0 means that the host does not know and a negative answer means no; both lead to
        // the fallback.
        if (plugin.canHostDo("sizeWindow") > 0)
            plugin.sizeWindow(wanted.right, wanted.bottom);
        else
            resized->resizeParentWindow(size);
        // The host has closed or reopened the editor meanwhile, so this size no longer concerns
        // the current frame.
        if (frame != resized)
            return;
    }
    resized->setSize(size);
    resized->invalidate();
    plugin.sizeWindow(wanted.right, wanted.bottom);
}

void VstEditor::idle() {
    // Input is left to the frame's own timer: a menu opened from here would hold up the plug-in's.
    if (frame)
        frame->paint();
    // Painting may have closed the editor, hence the second test. The flag is cleared before the
    // resize, so a request made during it waits for the next idle().
    if (frame && std::exchange(resizePending, false))
        resize();
    // This needs no frame, so subscribers hear of MIDI changes while the editor is closed too.
    relayMidiState();
}

void VstEditor::relayMidiState() {
    MidiKeyboardState* const keyboard = plugin.getKeyboardState();
    if (!keyboard)
        return;
    LocalEvents& events = plugin.getLocalEvents();
    if (keyboard->takeChanged())
        events.keyboardStateChanged.fire(keyboard);
    // The wheels are polled: one that moves and returns between two calls fires nothing.
    relay(plugin.getModWheelValue(), lastModWheelValue, events.modWheelChanged);
    relay(plugin.getPitchBendValue(), lastPitchBendValue, events.pitchBendChanged);
}

bool VstEditor::onKeyDown(const VstKeyCode& code) {
    const std::optional<Kit::KeyEvent> event = toKeyEvent(code);
    // False tells the host that the key was not used: there is no frame, the key has no
    // translation, or the frame did not want it.
    return frame && event && frame->keyDown(*event);
}

bool VstEditor::onWheel(float distance) {
    return frame && frame->mouseWheel({.position = frame->getMousePosition(),
                                       .notches = {0, distance},
                                       .modifiers = frame->getButtons() & Kit::kAnyModifier});
}

void VstEditor::saveEditorState(mvnjson::value& state) {
    plugin.getLocalEvents().editorStateSaving.fire(state);
    // Written after the subscribers have run, so these two keys hold the editor's size even if a
    // subscriber used the same names.
    state[kWidthKey] = editorRect.right;
    state[kHeightKey] = editorRect.bottom;
}

void VstEditor::applyEditorState(const mvnjson::value& state) {
    plugin.getLocalEvents().editorStateApplying.fire(state);
    // A state without a whole-number width leaves the size alone. Going through requestSize()
    // applies the minimum and leaves the host calls to idle().
    if (frame && state.get(kWidthKey).isInteger())
        requestSize({state.getDouble(kWidthKey), state.getDouble(kHeightKey)});
}

void VstEditor::valueChanged(Kit::Control& control) {
    // The control's tag serves as the parameter's index.
    plugin.setParameterAutomated(control.getTag(), control.getValue());
}

void VstEditor::beginEdit(int tag) {
    plugin.beginEdit(tag);
}

void VstEditor::endEdit(int tag) {
    plugin.endEdit(tag);
}

void VstEditor::showBusy(bool busy) {
    // Hosts save states on any thread.
    if (isUiThread() && frame)
        frame->setCursor(busy ? Kit::Cursor::Wait : Kit::Cursor::Default);
}

} // namespace Fendrel
