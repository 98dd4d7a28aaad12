/*
 * Clears the global property store and sets the scaling at both ends of a TestSkin's life, so that
 * one test's records do not reach the next. Two of them alive at once would share that store.
 */
#include "tests/support/skin/TestSkin.h"

#include "engine/base/process/Executionner.h"

namespace Testing {

using Fendrel::GuiProperties;

TestSkin::TestSkin(std::string_view properties, float scale) {
    loadFolder({});
    GuiProperties::setScaling(scale, {});
    if (!properties.empty())
        add(properties);
}

TestSkin::~TestSkin() {
    loadFolder({});
    GuiProperties::setScaling(1.0f, {});
}

void TestSkin::add(std::string_view properties) {
    store().parse(properties);
}

const Kit::Bitmap* TestSkin::addBitmap(std::string_view name, Kit::Point frameSize,
                                       const std::vector<Kit::Color>& frames) {
    // The frames are encoded as PNG first, so they enter the store as image file data.
    return store().registerBitmapData(name, makeFilmstrip(frameSize, frames)->toPng());
}

void TestSkin::loadFolder(const std::string& folder) {
    Fendrel::releaseExecutionners();
    GuiProperties::setSkinFolder(folder);
}

} // namespace Testing
