// The ".properties" text of a skin, which content brings. Every key must read as every kind of value that a widget
// may ask for, and a key that is read twice must give the same value.
#include "gui/skin/GuiProperties.h"
#include "tests/fuzz/Target.h"

#include <cmath>

namespace {

void readAllKinds(Fendrel::GuiProperties& skin, const std::string& key) {
    const int number = skin.getValue(key, 7);
    Fuzz::expect(skin.getValue(key, 7) == number, "a key reads the same twice");
    Fuzz::expect(std::isfinite(skin.getValue(key, 0.5f)), "a number is finite");
    (void)skin.getValue(key, true);
    (void)skin.getValue(key, std::string("fallback"));
    (void)skin.getValue(key, Kit::Color{1, 2, 3, 4});
    const Kit::Point point = skin.getValue(key, Kit::Point{});
    Fuzz::expect(std::isfinite(point.x) && std::isfinite(point.y), "a point is finite");
    (void)skin.getValue(key, Fendrel::makeUnitRect());
    (void)skin.getValue(key, Kit::Alignment::Left);
    (void)Fendrel::GuiProperties::parseBorderSides(*skin.find(key));
    (void)skin.getValue(key, Fendrel::kNoBitmap);
    // Making a font is slow, and widgets only ask for one under a key that says so.
    if (key.find("font") != std::string::npos)
        (void)skin.getValue(key, static_cast<const Kit::Font*>(nullptr));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fendrel::GuiProperties::setScaling(1.5f, "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fendrel::GuiProperties skin;
    skin.parse({reinterpret_cast<const char*>(data), size});
    for (const auto& [key, value] : skin.getEntries()) {
        readAllKinds(skin, key);
        // A rectangle is read from two keys that share a stem.
        if (key.ends_with(".position") || key.ends_with(".size"))
            (void)skin.getValue(key.substr(0, key.rfind('.')), Fendrel::makeUnitRect());
    }
    return 0;
}
