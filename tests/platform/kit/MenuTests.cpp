#include "platform/kit/controls/Menu.h"
#include "tests/platform/kit/Probe.h"

namespace {

using namespace Kit;
using namespace Testing;

/// Opened at (10, 10), the rows are 20 pixels high from y = 10: a title, Bass, a disabled item, Lead.
struct Menus : testing::Test {
    Menus() {
        menu.addItem("Sounds", 100, Menu::kTitle);
        Menu& bass = menu.addSubmenu("Bass");
        bass.addItem("Deep", 0);
        bass.addSeparator();
        bass.addItem("Soft", 1, Menu::kChecked);
        menu.addItem("Off", 101, Menu::kDisabled);
        menu.addItem("Lead", 2);
    }

    std::optional<int> run(std::function<void()> action) {
        ui.inMenu(std::move(action));
        return ui.frame().runMenu(menu, {10, 10});
    }

    FrameDriver ui{{300, 200}};
    Menu menu;
};

TEST_F(Menus, TheMouseChoosesItemsAndOpensSubmenus) {
    EXPECT_EQ(run([&] { ui.click({30, 80}); }), 2);
    EXPECT_EQ(run([&] {
                  ui.moveTo({30, 40});
                  ui.click({135, 67});
              }),
              1);
    for (const double y : {20, 40, 60})
        EXPECT_EQ(run([&] { ui.click({30, y}); }), std::nullopt) << y;
    EXPECT_EQ(countPixels(ui.picture(), kBlack), 300 * 200);
    EXPECT_FALSE(ui.desktop.menuOpen || ui.desktop.hasKeyboard);
}

TEST_F(Menus, TheKeysSkipWhatCannotBeChosen) {
    const std::pair<std::vector<Key>, std::optional<int>> cases[] = {
        {{Key::Down, Key::Down, Key::Return}, 2},
        {{Key::Up, Key::Return}, 2},
        {{Key::Down, Key::Right, Key::Down, Key::Return}, 1},
        {{Key::Down, Key::Return, Key::Left, Key::Down, Key::Return}, 2},
        {{Key::Return}, std::nullopt},
        {{Key::End, Key::Escape, Key::Return}, std::nullopt},
    };
    for (const auto& [keys, expected] : cases)
        EXPECT_EQ(run([&, pressed = keys] { std::ranges::for_each(pressed, [&](Key key) { ui.key(key); }); }),
                  expected);
    EXPECT_EQ(run([&] {
                  ui.type("l");
                  ui.key(Key::Return);
              }),
              2);
}

TEST_F(Menus, TheOpeningClickChoosesNothingAndAClickOutsideReachesNoView) {
    Menu plain;
    plain.addItem("Only", 7);
    const auto probe = ui.add<Probe>(Rect{0, 0, 300, 200});
    std::optional<int> choice = -1;
    probe->whenPressed = [&] { choice = ui.frame().runMenu(plain, {30, 40}); };
    ui.inMenu([&] { ui.release(); });
    ui.inMenu([&] { ui.click({250, 150}); });
    ui.press({50, 50});
    EXPECT_EQ(choice, std::nullopt);
    EXPECT_THAT(probe->log, testing::ElementsAre("down 50,50", "up 250,150"));
}

TEST_F(Menus, ALongMenuStaysInsideTheFrameByColumnsOrByScrolling) {
    const auto choose = [&](int itemsPerColumn, std::function<void()> action) {
        Menu numbers(itemsPerColumn);
        for (int i = 0; i < 30; ++i)
            numbers.addItem("", i);
        ui.inMenu(std::move(action));
        return ui.frame().runMenu(numbers, {299, 199});
    };
    EXPECT_EQ(choose(5, [&] { ui.click({280, 105}); }), 25);
    EXPECT_EQ(choose(0,
                     [&] {
                         ui.wheel({280, 100}, -50);
                         ui.click({280, 185});
                     }),
              29);
}

TEST_F(Menus, ClosingTheFrameEndsTheMenu) {
    ui.inMenu([&] { ui.frame().close(); });
    EXPECT_EQ(run([] { ADD_FAILURE() << "the menu went on"; }), std::nullopt);
}

} // namespace
