/*
 * Builds a row of key controls for a run of notes, chooses another run when the width changes, and
 * lets a held mouse glide from key to key. The list of keys and the container's children hold the
 * same controls, so buildKeys, removeView and removeAll change both. pressedKey is the key that a
 * gliding mouse holds down. It gets its mouse-up before it is taken out or the keyboard is
 * removed, so that it does not stay down.
 */
#include "gui/widgets/controls/MidiKeyboardBase.h"

#include "dsp/maths/Clamp.h"

namespace Fendrel {
namespace {

using Kit::MouseResult;

constexpr int kMidiNotes = 128;
constexpr int kNotesPerOctave = 12;
constexpr int kWhiteKeysPerOctave = 7;
constexpr int kMostFittedKeys = 88;
/// A fitted keyboard ends on this C, unless it has more keys than there are notes up to it.
constexpr int kLastFittedNote = 84;

/// As on a piano, the outer black keys of each group lean outward.
constexpr int kBlackKeyShifts[kNotesPerOctave] = {0, -1, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0};

bool isBlack(int note) {
    const int pitchClass = note % kNotesPerOctave;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// The upper bound keeps the multiplication by 12 in fitKeysToWidth within an int.
int wholePixels(double length) {
    constexpr int kLongest = 1 << 24;
    return Dsp::truncateTo(length, 0, kLongest);
}

} // namespace

MidiKeyboardBase::MidiKeyboardBase(int initialFirstNote, int initialKeyCount) : Container({0, 0, 1, 1}) {
    setKeyRange(initialFirstNote, initialKeyCount);
}

void MidiKeyboardBase::setKeyRange(int newFirstNote, int newKeyCount) {
    // The count is clamped against the note just stored: from note 120 at most 8 keys remain.
    // Existing keys are not rebuilt here.
    firstNote = std::clamp(newFirstNote, 0, kMidiNotes - 1);
    keyCount = std::clamp(newKeyCount, 0, kMidiNotes - firstNote);
}

// Relies on each key having its note as its tag. buildKeys does not set it, so createWhiteKey and
// createBlackKey must.
Kit::Control* MidiKeyboardBase::getKey(int note) const {
    const auto found = std::ranges::find(keys, note, [](const auto& key) { return key->getTag(); });
    return found != keys.end() ? found->get() : nullptr;
}

void MidiKeyboardBase::setKeyValue(int note, bool down) {
    if (Kit::Control* key = getKey(note)) {
        key->setValue(down ? 1 : 0);
        key->invalidate();
    }
}

Kit::Rect MidiKeyboardBase::buildKeys() {
    // Starting from -1, a spacing of 1 puts the first white key at 0.
    Kit::Rect lastWhite{-1, 0, -1, 0};
    for (int note = firstNote; note < firstNote + keyCount; ++note) {
        const Kit::Ref<Kit::Control> key = isBlack(note) ? createBlackKey(note) : createWhiteKey(note);
        key->setListener(this);
        if (isBlack(note)) {
            // Centres the key on the right edge of the white key before it, then shifts it: a C
            // sharp 9 wide starts 1 + 4 = 5 pixels left of that edge, plus blackKeysOffset.
            const int shift = kBlackKeyShifts[note % kNotesPerOctave] - wholePixels(key->getWidth()) / 2;
            key->setBounds(key->getBounds().movedTo({lastWhite.right + blackKeysOffset + shift, 0}));
        } else {
            lastWhite = key->getBounds().movedTo({lastWhite.right + whiteKeysSpacing, 0});
            key->setBounds(lastWhite);
        }
        keys.push_back(key);
    }

    // White keys go in first, so that the black ones lie over them. The copy keeps the loop valid
    // if adding a view leads to removeView, which erases from the list.
    for (const bool black : {false, true})
        for (const Kit::Ref<Kit::Control>& key : std::vector(keys))
            if (isBlack(key->getTag()) == black)
                addView(key);
    return lastWhite;
}

void MidiKeyboardBase::attached() {
    if (getChildren().empty()) {
        // Without a white key the right edge is still -1, hence the floor of 0 for the width.
        const Kit::Rect lastWhite = buildKeys();
        // Past our own setBounds, which would choose another range for this width.
        Container::setBounds(getBounds().withSize({std::max(lastWhite.right, 0.0), lastWhite.height()}));
    }
    Container::attached();
}

void MidiKeyboardBase::removed() {
    cancelPress();
    Container::removed();
}

void MidiKeyboardBase::setBounds(const Kit::Rect& newBounds) {
    fitKeysToWidth(newBounds.width());
    Container::setBounds(newBounds);
}

void MidiKeyboardBase::fitKeysToWidth(double width) {
    // The first key is the measure, so before the keys are built a new width leaves the range
    // alone.
    const int keyWidth = keys.empty() ? 0 : wholePixels(keys.front()->getWidth());
    if (keyWidth < 1)
        return;

    // For a width of 350 and keys 10 wide, 35 white keys make 35 * 12 / 7 = 60 notes, starting at
    // 85 - 60 = 25. That is a black key, so the range becomes 59 notes from 26 to 84.
    int count = std::min(wholePixels(width) / keyWidth * kNotesPerOctave / kWhiteKeysPerOctave, kMostFittedKeys);
    int first = std::max(kLastFittedNote + 1 - count, 0);
    if (isBlack(first)) {
        ++first;
        --count;
    }
    if (isBlack(first + count - 1))
        --count;
    if (count < 1 || count == keyCount)
        return;

    removeAll();
    setKeyRange(first, count);
    buildKeys();
}

bool MidiKeyboardBase::removeView(Kit::View& view) {
    // Keeps the view alive after the list lets go of it, as the container still needs it below.
    const Kit::Ref<Kit::View> leaving(&view);
    if (pressedKey.get() == &view)
        cancelPress();
    std::erase_if(keys, [&](const auto& key) { return key.get() == &view; });
    return Container::removeView(view);
}

void MidiKeyboardBase::removeAll() {
    cancelPress();
    keys.clear();
    Container::removeAll();
}

Kit::Control* MidiKeyboardBase::hitKey(Kit::Point local) const {
    const auto views = getViewsAt(local);
    if (views.empty())
        return nullptr;
    // Only the first view at the point counts, and one that is not a key gives null.
    const auto found = std::ranges::find_if(keys, [&](const auto& key) { return key.get() == views.front().get(); });
    return found != keys.end() ? found->get() : nullptr;
}

MouseResult MidiKeyboardBase::releasePressedKey(const Kit::MouseEvent& local) {
    // Emptied before the call, so that a release started from within the key's onMouseUp finds
    // nothing to release again.
    const Kit::Ref<Kit::Control> key = std::exchange(pressedKey, nullptr);
    return key ? key->onMouseUp(local) : MouseResult::NotHandled;
}

void MidiKeyboardBase::cancelPress() {
    // There is no mouse event to pass on here, so one at the middle of the key is made up.
    if (pressedKey)
        releasePressedKey({pressedKey->getBounds().centre(), Kit::kLeftButton});
}

MouseResult MidiKeyboardBase::onMouseDown(const Kit::MouseEvent& event) {
    // Set before the container passes the press on, so that a key removed during that call is
    // still released.
    if (glides(event))
        pressedKey = hitKey(toLocal(event).position);
    const MouseResult result = Container::onMouseDown(event);
    if (result != MouseResult::Handled)
        pressedKey = nullptr;
    return result;
}

MouseResult MidiKeyboardBase::onMouseMoved(const Kit::MouseEvent& event) {
    const Kit::MouseEvent local = toLocal(event);
    // Off the keys, or without gliding, the container takes the move, and pressedKey stays as it
    // is.
    const Kit::Ref<Kit::Control> key = glides(event) ? hitKey(local.position) : nullptr;
    if (!key)
        return Container::onMouseMoved(event);
    if (key != pressedKey) {
        // The old key goes up before the new one goes down, so a glide does not hold two at once.
        releasePressedKey(local);
        pressedKey = key;
        key->onMouseDown(local);
    }
    return MouseResult::Handled;
}

MouseResult MidiKeyboardBase::onMouseUp(const Kit::MouseEvent& event) {
    // The container knows only the key on which the press began.
    if (pressedKey && pressedKey.get() != getPressedView())
        return releasePressedKey(toLocal(event));
    // The container delivers this release itself, so the key must not be released a second time.
    pressedKey = nullptr;
    return Container::onMouseUp(event);
}

} // namespace Fendrel
