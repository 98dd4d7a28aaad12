// A plug-in's editor as a VST 2.4 host sees it. GUI thread.
#pragma once

#include <cstdint>

struct ERect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

static_assert(sizeof(ERect) == 8);

/// Keys without a character, as hosts forward them.
enum VstVirtualKey : std::uint8_t {
    kVstKeyBack = 1,
    kVstKeyTab = 2,
    kVstKeyReturn = 4,
    kVstKeyEscape = 6,
    kVstKeySpace = 7,
    kVstKeyEnd = 9,
    kVstKeyHome = 10,
    kVstKeyLeft = 11,
    kVstKeyUp = 12,
    kVstKeyRight = 13,
    kVstKeyDown = 14,
    kVstKeyPageUp = 15,
    kVstKeyPageDown = 16,
    kVstKeyEnter = 19,
    kVstKeyInsert = 21,
    kVstKeyDelete = 22,
};

/// `kVstModifierControl` is the Ctrl key of a PC keyboard.
enum VstModifierKey : std::uint8_t {
    kVstModifierShift = 1 << 0,
    kVstModifierAlternate = 1 << 1,
    kVstModifierCommand = 1 << 2,
    kVstModifierControl = 1 << 3,
};

struct VstKeyCode {
    std::int32_t character = 0;
    std::uint8_t virt = 0;
    std::uint8_t modifier = 0;
};

class AEffEditor {
public:
    AEffEditor() = default;
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    /// Points `rect` at a rectangle that the editor keeps.
    virtual bool getRect(ERect** rect) = 0;
    /// `window` is the host's: an HWND, or an X11 window id.
    virtual bool open(void* window) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual void idle() {}

    // Each says whether the editor used it.
    virtual bool onKeyDown(const VstKeyCode&) { return false; }
    virtual bool onKeyUp(const VstKeyCode&) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(std::int32_t /*mode*/) { return false; }
};
