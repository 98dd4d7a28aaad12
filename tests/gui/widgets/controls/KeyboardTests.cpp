/*
 * Checks how a keyboard lays out its keys, fits its range of notes to a width and passes the mouse
 * from key to key. Keyboard makes keys of fixed sizes that write presses and releases into its
 * shared log. Cases attach it to a frame, resize it or move the mouse, and then compare bounds,
 * ranges or the order of logged notes.
 */
#include "gui/widgets/controls/MidiKeyboardBase.h"
#include "tests/support/kit/FrameDriver.h"

namespace Fendrel {
namespace {

using Kit::Rect;
using testing::ElementsAre;

/// Notes are logged as they go down, and negated as they come up.
class LoggingKey : public Kit::Control {
public:
    LoggingKey(Kit::Point size, int note, std::vector<int>& events)
        : Control(Rect::ofSize(size), nullptr, note), log(events) {}

    Kit::MouseResult onMouseDown(const Kit::MouseEvent&) override { return record(getTag()); }
    Kit::MouseResult onMouseUp(const Kit::MouseEvent&) override { return record(-getTag()); }

private:
    // Answering Handled claims the event.
    Kit::MouseResult record(int event) {
        log.push_back(event);
        return Kit::MouseResult::Handled;
    }

    std::vector<int>& log;
};

// The keys keep a reference to this object's log, so the keyboard has to outlive their last event.
struct Keyboard : MidiKeyboardBase {
    using MidiKeyboardBase::MidiKeyboardBase;

    Kit::Ref<Kit::Control> createWhiteKey(int note) override { return makeKey({14, 60}, note); }
    Kit::Ref<Kit::Control> createBlackKey(int note) override { return makeKey({9, 30}, note); }
    Kit::Ref<Kit::Control> makeKey(Kit::Point size, int note) { return Kit::make<LoggingKey>(size, note, log); }

    // Setting the bounds is what makes the keyboard choose its range again. The result is the
    // first note and the number of keys.
    std::pair<int, int> rangeAtWidth(double width) {
        setBounds(getBounds().withSize({width, 60}));
        return {getFirstNote(), static_cast<int>(getChildren().size())};
    }

    std::vector<int> log;
};

TEST(MidiKeyboard, TakesTheSizeOfItsKeysWhenAttached) {
    Testing::FrameDriver ui({800, 100});
    const auto keyboard = ui.add<Keyboard>(21, 88);
    // Notes 21 to 108 have 52 white keys of 14 pixels. The first starts at -1, hence the 1 less in
    // width.
    EXPECT_EQ(keyboard->getBounds(), (Rect{0, 0, 52 * 14 - 1, 60}));
    EXPECT_EQ(keyboard->getChildren().size(), 88u);
    EXPECT_EQ(keyboard->getKey(21)->getBounds(), (Rect{-1, 0, 13, 60}));
    // Black keys are not centred alike on the gap between their neighbours: this one starts 3
    // pixels before it, at 13 - 3 = 10, while note 25 starts 5 before, at 41 - 5 = 36.
    EXPECT_EQ(keyboard->getKey(22)->getBounds(), (Rect{10, 0, 19, 30}));
    EXPECT_EQ(keyboard->getKey(25)->getBounds(), (Rect{36, 0, 45, 30}));

    keyboard->setKeyValue(108, true);
    // No such key exists here, since the range ends at 108, and the call must do no harm.
    keyboard->setKeyValue(109, true);
    EXPECT_EQ(keyboard->getKey(108)->getValue(), 1);

    // Notes end at 127, so only 120 to 127 remain of the 88.
    EXPECT_EQ(ui.add<Keyboard>(120, 88)->getChildren().size(), 8u);
    EXPECT_TRUE(ui.add<Keyboard>(60, -1)->getChildren().empty());
}

TEST(MidiKeyboard, FitsItsRangeToANewWidth) {
    Testing::FrameDriver ui({800, 100});
    const auto keyboard = ui.add<Keyboard>(60, 12);
    // 490 / 14 gives 35 white keys, which are found in the 59 notes from 26 to 84.
    EXPECT_EQ(keyboard->rangeAtWidth(490), std::pair(26, 59));
    const Kit::Ref<Kit::Control> key = keyboard->getKey(60);
    EXPECT_EQ(keyboard->rangeAtWidth(495), std::pair(26, 59));
    EXPECT_EQ(keyboard->rangeAtWidth(5), std::pair(26, 59));
    // The same object shows that neither the 5 extra pixels nor a width below one key rebuilt the
    // keys.
    EXPECT_EQ(key, keyboard->getKey(60));
    EXPECT_EQ(keyboard->rangeAtWidth(1e300), std::pair(0, 87));
}

TEST(MidiKeyboard, GlidesFromKeyToKey) {
    Testing::FrameDriver ui({300, 200});
    const auto keyboard = Kit::make<Keyboard>(60, 12);
    keyboard->setBounds(Rect::at({100, 100}, {1, 1}));
    ui.frame().addView(keyboard);

    ui.press({105, 150});
    for (const Kit::Point point : {Kit::Point{106, 150}, {112, 110}, {120, 150}, {120, 190}})
        ui.moveTo(point);
    ui.release();
    // The move by one pixel stays on key 60 and logs nothing. (112, 110) hits the black key lying
    // over the white one, and (120, 190) is below the keys, so note 62 ends there and the later
    // release adds nothing.
    EXPECT_THAT(std::exchange(keyboard->log, {}), ElementsAre(60, -60, 61, -61, 62, -62));

    ui.press({105, 150});
    ui.moveTo({120, 150});
    ui.moveTo({105, 150});
    ui.release();
    EXPECT_THAT(keyboard->log, ElementsAre(60, -60, 62, -62, 60, -60));
}

TEST(MidiKeyboard, ReleasesAHeldKeyThatGoesAway) {
    Testing::FrameDriver ui({300, 100});
    const auto keyboard = ui.add<Keyboard>(60, 12);
    ui.press({5, 50});
    // The new range drops the held key, which must log its release at that moment. The same spot
    // then plays note 84, and removing the whole keyboard releases that one as well.
    keyboard->rangeAtWidth(14);
    ui.release();
    ui.press({5, 50});
    ui.frame().removeView(*keyboard);
    ui.release();
    EXPECT_THAT(keyboard->log, ElementsAre(60, -60, 84, -84));
}

} // namespace
} // namespace Fendrel
