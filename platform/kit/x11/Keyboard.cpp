#include "platform/kit/x11/Keyboard.h"

#include "platform/kit/graphics/Utf8.h"

#include <xkbcommon/xkbcommon-x11.h>

// The header of the XKB protocol names a field with a keyword of C++.
#define explicit isExplicit
#include <xcb/xkb.h>
#undef explicit

namespace Kit::X11 {
namespace {

constexpr std::pair<xkb_keysym_t, Key> kNamedKeys[] = {
    {XKB_KEY_Return, Key::Return}, {XKB_KEY_KP_Enter, Key::Return},  {XKB_KEY_Escape, Key::Escape},
    {XKB_KEY_Tab, Key::Tab},       {XKB_KEY_ISO_Left_Tab, Key::Tab}, {XKB_KEY_BackSpace, Key::Backspace},
    {XKB_KEY_Delete, Key::Delete}, {XKB_KEY_KP_Delete, Key::Delete}, {XKB_KEY_Left, Key::Left},
    {XKB_KEY_KP_Left, Key::Left},  {XKB_KEY_Right, Key::Right},      {XKB_KEY_KP_Right, Key::Right},
    {XKB_KEY_Up, Key::Up},         {XKB_KEY_KP_Up, Key::Up},         {XKB_KEY_Down, Key::Down},
    {XKB_KEY_KP_Down, Key::Down},  {XKB_KEY_Home, Key::Home},        {XKB_KEY_KP_Home, Key::Home},
    {XKB_KEY_End, Key::End},       {XKB_KEY_KP_End, Key::End},
};

constexpr std::pair<std::uint16_t, Buttons> kStateBits[] = {
    {XCB_KEY_BUT_MASK_SHIFT, kShift},
    {XCB_KEY_BUT_MASK_CONTROL, kControl},
    {XCB_KEY_BUT_MASK_MOD_1, kAlt},
    {XCB_KEY_BUT_MASK_BUTTON_1, kLeftButton},
    {XCB_KEY_BUT_MASK_BUTTON_2, kMiddleButton},
    {XCB_KEY_BUT_MASK_BUTTON_3, kRightButton},
};

/// The user's locale, read without touching the host's.
const char* localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

} // namespace

Buttons toButtons(std::uint16_t state) {
    Buttons buttons = 0;
    for (const auto& [bit, button] : kStateBits)
        buttons |= state & bit ? button : 0;
    return buttons;
}

void Keyboard::observe(const xcb_generic_event_t& event) {
    if (typeOf(event) == extensionEvent)
        state.reset();
}

Keyboard::Keyboard(xcb_connection_t* connection) : xcb(connection) {
    std::uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return;
    extensionEvent = firstEvent;
    constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t kParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS;
    xcb_xkb_select_events(xcb, XCB_XKB_ID_USE_CORE_KBD, kEvents, 0, kEvents, kParts, kParts, nullptr);
    context.reset(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
}

void Keyboard::loadLayout() {
    const Handle<xkb_keymap, xkb_keymap_unref> layout(xkb_x11_keymap_new_from_device(
        context.get(), xcb, xkb_x11_get_core_keyboard_device_id(xcb), XKB_KEYMAP_COMPILE_NO_FLAGS));
    state.reset(layout ? xkb_state_new(layout.get()) : nullptr);
    if (composer)
        return;
    const Handle<xkb_compose_table, xkb_compose_table_unref> table(
        xkb_compose_table_new_from_locale(context.get(), localeName(), XKB_COMPOSE_COMPILE_NO_FLAGS));
    composer.reset(table ? xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS) : nullptr);
}

std::optional<std::u32string> Keyboard::compose(xkb_keysym_t symbol) {
    if (!composer || xkb_compose_state_feed(composer.get(), symbol) == XKB_COMPOSE_FEED_IGNORED ||
        xkb_compose_state_get_status(composer.get()) == XKB_COMPOSE_NOTHING)
        return std::nullopt;
    char finished[64] = {};
    xkb_compose_state_get_utf8(composer.get(), finished, sizeof finished);
    return decodeUtf8(finished);
}

std::vector<KeyEvent> Keyboard::translate(const xcb_key_press_event_t& press) {
    if (context && !state)
        loadLayout();
    if (!state)
        return {};

    constexpr int kGroupShift = 13;
    xkb_state_update_mask(state.get(), press.state & 0xFF, 0, 0, 0, 0, press.state >> kGroupShift & 3);
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state.get(), press.detail);
    const Buttons modifiers = toButtons(press.state) & kAnyModifier;

    std::vector<KeyEvent> events;
    if (const auto composed = compose(symbol)) {
        for (const char32_t character : *composed)
            events.push_back({Key::Character, character, 0});
        return events;
    }
    for (const auto& [named, key] : kNamedKeys)
        if (named == symbol)
            return {{key, 0, modifiers}};

    // With Control held a letter comes as its control code, in layouts of other alphabets too.
    char32_t character = xkb_state_key_get_utf32(state.get(), press.detail);
    if ((modifiers & kControl) && character >= 1 && character <= 26)
        character += U'a' - 1;
    if (character != 0)
        events.push_back({Key::Character, character, modifiers});
    return events;
}

} // namespace Kit::X11
