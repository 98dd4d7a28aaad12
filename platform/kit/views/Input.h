// Mouse, keyboard and drag events.
#pragma once

#include "platform/kit/graphics/Geometry.h"

#include <string>
#include <vector>

namespace Kit {

/// The state of the mouse buttons and modifier keys. Scripts see these numbers.
using Buttons = int;

inline constexpr Buttons kLeftButton = 0x2;
inline constexpr Buttons kMiddleButton = 0x4;
inline constexpr Buttons kRightButton = 0x8;
inline constexpr Buttons kShift = 0x10;
inline constexpr Buttons kControl = 0x20;
inline constexpr Buttons kAlt = 0x40;
inline constexpr Buttons kFourthButton = 0x100;
inline constexpr Buttons kFifthButton = 0x200;
inline constexpr Buttons kDoubleClick = 0x400;
inline constexpr Buttons kAnyButton = kLeftButton | kMiddleButton | kRightButton | kFourthButton | kFifthButton;
inline constexpr Buttons kAnyModifier = kShift | kControl | kAlt;

/// A press or release names its own button only, a move every button that is down.
struct MouseEvent {
    /// In the coordinates of the receiving view's bounds.
    Point position;
    Buttons buttons = 0;

    bool has(Buttons any) const { return (buttons & any) != 0; }
    /// Whatever the modifier keys.
    bool isOnly(Buttons button) const { return (buttons & kAnyButton) == button; }
    MouseEvent movedBy(Point by) const { return {position + by, buttons}; }
};

enum class MouseResult {
    NotHandled,
    /// For a press: the view gets every move and the release, wherever they happen.
    Handled,
    /// For a press: the view wants neither the moves nor the release.
    HandledOnce,
};

struct WheelEvent {
    Point position;
    /// Positive toward the left and the top.
    Point notches;
    Buttons modifiers = 0;
};

enum class Key { Character, Return, Escape, Tab, Backspace, Delete, Left, Right, Up, Down, Home, End };

struct KeyEvent {
    Key key = Key::Character;
    /// With kControl, the plain lower-case letter.
    char32_t character = 0;
    Buttons modifiers = 0;
};

enum class Cursor { Default, Wait, Text };

/// What is being dragged. The system's drags are plain packages of file paths; our own sources derive from it.
struct DataPackage {
    virtual ~DataPackage() = default;

    std::vector<std::string> items;
};

} // namespace Kit
