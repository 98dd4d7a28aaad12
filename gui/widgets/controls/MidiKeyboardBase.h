// Lays out the keys of an on-screen piano and lets the mouse glide across them. GUI thread only.
#pragma once

#include "platform/kit/views/Container.h"
#include "platform/kit/views/Control.h"

namespace Fendrel {

/// The keys are made when the keyboard is attached, which also gives it their size. From then on, a new width chooses
/// a new range of notes.
class MidiKeyboardBase : public Kit::Container, public Kit::ControlListener {
public:
    MidiKeyboardBase(int initialFirstNote, int initialKeyCount);

    /// For the keys made from now on. The range is cut down to the MIDI notes.
    void setKeyRange(int newFirstNote, int newKeyCount);
    int getFirstNote() const { return firstNote; }
    int getKeyCount() const { return keyCount; }

    /// Null for a note that is not shown.
    Kit::Control* getKey(int note) const;
    /// Shows a note as held or released.
    virtual void setKeyValue(int note, bool down);

    void attached() override;
    void removed() override;
    void setBounds(const Kit::Rect& newBounds) override;
    bool removeView(Kit::View& view) override;
    void removeAll() override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;
    void valueChanged(Kit::Control&) override {}

protected:
    /// A key of its final size, with the note as its tag.
    virtual Kit::Ref<Kit::Control> createWhiteKey(int note) = 0;
    virtual Kit::Ref<Kit::Control> createBlackKey(int note) = 0;
    /// False leaves the mouse to the keys alone, without glissando.
    virtual bool acceptsMouse() const { return true; }

    /// Makes and adds the keys of the current range, and returns the bounds of the last white one.
    virtual Kit::Rect buildKeys();
    /// The key under a local point.
    Kit::Control* hitKey(Kit::Point local) const;

    int blackKeysOffset = 0;
    int whiteKeysSpacing = 0;

private:
    void fitKeysToWidth(double width);
    bool glides(const Kit::MouseEvent& event) const { return event.isOnly(Kit::kLeftButton) && acceptsMouse(); }
    Kit::MouseEvent toLocal(const Kit::MouseEvent& event) const { return event.movedBy(-getBounds().topLeft()); }
    Kit::MouseResult releasePressedKey(const Kit::MouseEvent& local);
    /// For when the mouse's own release will not reach the key, whose note would hang.
    void cancelPress();

    int firstNote = 0;
    int keyCount = 0;
    /// In the order of their notes.
    std::vector<Kit::Ref<Kit::Control>> keys;
    Kit::Ref<Kit::Control> pressedKey;
};

} // namespace Fendrel
